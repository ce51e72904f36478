// Process resource limits.
#pragma once

namespace platform {

// Raises the soft limit on open descriptors to the hard limit, so that many clients can be
// served at once. Returns false when the limit could not be read or changed.
bool RaiseOpenFileLimit();

}  // namespace platform
