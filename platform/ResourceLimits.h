// Process resource limits.
#pragma once

namespace platform {

// Raises the soft limit on open descriptors to the hard limit, so that many clients can be
// served at once. Returns false when the limit could not be read or changed.
bool RaiseOpenFileLimit();

// Lets the memory allocator keep up to kKeptFreeHeap of freed memory at the top of its heap
// instead of handing it back to the system at once. Every answer takes blocks of 64 KiB (the
// file's read-ahead, the send staging area) and frees them again; handed back each time, they
// cost a system call, a flush of the address translation caches and fresh zeroed pages on every
// request (100 KiB answers to 10 clients: about 1,600 a second handed back, 8,500 kept).
// The cost: up to that much memory stays with the process after a burst. Nothing on Windows,
// whose heap keeps freed blocks by itself.
inline constexpr long kKeptFreeHeap = 16L << 20;
void KeepFreedHeapForReuse();

}  // namespace platform
