// Appending to a file that other programs may be appending to at the same moment.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Appends bytes to the file at path, creating it (mode 0644) when it is missing, while holding
// an exclusive lock on it. The file is opened as OpenFileToAppend does: never through a link,
// only a regular file. A file whose lock another holder has is not waited for. Throws
// EInOutError when the file cannot be opened or locked, or a write or the close fails.
void AppendLocked(const std::string& path, std::string_view bytes);

}  // namespace platform
