// The file name a request path names, and the test that it is a document that may be served.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/FileStream.h"
#include "platform/NameRule.h"

namespace engine {

// The file name for a request: `docDir`, a "/" when `path` does not begin with one, and `path`
// URL-decoded; `defaultDoc` is appended when the undecoded name ends with "/" (so an escaped
// "%2F" at the end names a folder, not its default document). Only the path is decoded: the
// folder and default document names are taken as they stand. A decoded "%2F" is a separator,
// a decoded backslash an ordinary byte (a separator under the Windows rule, which also turns
// every slash into a backslash), and "%00" a zero byte (which the presence test refuses).
std::string BuildDocumentName(std::string_view docDir, std::string_view path,
                              std::string_view defaultDoc,
                              platform::TNameRule rule = platform::kNativeNameRule);

// Resolves "." and ".." segments and repeated "/" without looking at the file system, and drops
// a trailing "/". ".." above the root stays at the root; leading ".." segments of a relative
// name are kept. An empty or fully cancelled relative name gives ".".
std::string NormalizePath(std::string_view name,
                          platform::TNameRule rule = platform::kNativeNameRule);

// `docDir` made absolute against the current folder and normalised, as ResolveDocumentName
// compares it; empty when the current folder is unknown.
std::string ResolveFolderName(std::string_view docDir,
                              platform::TNameRule rule = platform::kNativeNameRule);

// True when the normalised absolute `name` lies strictly below the normalised absolute `folder`.
bool IsInside(std::string_view folder, std::string_view name,
              platform::TNameRule rule = platform::kNativeNameRule);

// The absolute, normalised form of `document` when it lies inside `docDir` (both made absolute
// against the current folder first, then compared segment by segment, so "/srv/www2/x" is not
// inside "/srv/www"); empty when it does not, or when either name holds a zero byte. This is the
// name the presence test examines, and so the name to open when the document is sent. A name
// ending in "/" or "/." names a folder, never a document: empty too. Under the Windows rule, a
// name that IsSafeWindowsName refuses (taken past `docDir`, or whole when it does not begin
// with `docDir`) is empty as well, before anything is looked up.
std::string ResolveDocumentName(std::string_view docDir, std::string_view document,
                                platform::TNameRule rule = platform::kNativeNameRule);

// The presence test: the resolved document opened for reading when it is a regular file
// (symbolic links followed), with its size and last write; null otherwise.
std::unique_ptr<platform::TFileStream> OpenPresentDocument(std::string_view docDir,
                                                           std::string_view document,
                                                           platform::TFileStatus& status);

}  // namespace engine
