// The identity of a file already open on Windows, for the file stream's look at what it opened.
#pragma once

#include <optional>

#include "platform/FileIdentity.h"

namespace platform {

// `file` is a HANDLE open with at least the right to read attributes; none when the system
// does not tell. One system call.
std::optional<TFileIdentity> IdentifyOpenFile(void* file);

}  // namespace platform
