// Windows file times (100-nanosecond intervals since 1601, UTC) and the POSIX times the program
// keeps.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>

namespace platform {

// 100-nanosecond intervals from 1601 to 1970.
inline constexpr std::int64_t kUnixEpochInFileTime = 116444736000000000;

inline timespec ToTimespec(const FILETIME& time) {
  const std::int64_t ticks =
      (static_cast<std::int64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime) -
      kUnixEpochInFileTime;
  std::int64_t seconds = ticks / 10000000;
  std::int64_t rest = ticks % 10000000;
  // Division truncates toward zero, so times before 1970 leave a negative remainder; borrowing one
  // second keeps tv_nsec within 0..999999999. Ticks of -1 give seconds -1 and nanoseconds
  // 999999900.
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  timespec result{};
  result.tv_sec = static_cast<time_t>(seconds);
  result.tv_nsec = static_cast<long>(rest * 100);
  return result;
}

inline FILETIME ToFileTime(const timespec& time) {
  // tv_sec 1 with tv_nsec 250 gives 10000000 + 2 ticks plus the epoch offset; the part below 100
  // ns is dropped, and the sum is split into low and high 32-bit halves.
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(time.tv_sec) * 10000000 +
                                 time.tv_nsec / 100 + kUnixEpochInFileTime);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace platform
