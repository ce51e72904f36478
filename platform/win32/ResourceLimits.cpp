#include "platform/ResourceLimits.h"

namespace platform {

bool RaiseOpenFileLimit() {
  // Windows sets no per-process limit on sockets that a program could raise.
  return true;
}

void KeepFreedHeapForReuse() {}

}  // namespace platform
