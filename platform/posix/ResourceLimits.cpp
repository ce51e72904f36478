#include "platform/ResourceLimits.h"

#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

bool RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) < 0) return false;
  if (limit.rlim_cur == limit.rlim_max) return true;
  limit.rlim_cur = limit.rlim_max;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

void KeepFreedHeapForReuse() {
#if defined(__GLIBC__)
  // Setting the threshold also stops the allocator from moving it by itself.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeap));
#endif
}

}  // namespace platform
