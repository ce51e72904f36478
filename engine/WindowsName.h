// The names that a request may not reach on Windows, where the file system gives some names a
// meaning of their own. A pure rule over bytes, the same on every target.
#pragma once

#include <string_view>

namespace engine {

// True when `name`, the decoded part of a document name that follows the document folder, may
// be opened on Windows. Refused: a name that is not well-formed UTF-8 (the system's names are
// UTF-16, reached from UTF-8 only); with "/" and "\" both taken as separators, ".." segments that
// lead out of the folder; any ":" (drive letters, alternate data streams such as
// "index.htm::$DATA"); two separators at the start (UNC and device paths: "\\server",
// "\\?\", "\\.\"); a segment ending in a dot or a blank other than "." and "..", which Windows
// would trim to another name; a device name in any segment, in any letter case and with any
// extension (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9, LPT0-LPT9 and the COM and LPT
// names with a superscript 1, 2 or 3); a name whose last segment is empty, "." or "..", which
// names a folder.
bool IsSafeWindowsName(std::string_view name);

}  // namespace engine
