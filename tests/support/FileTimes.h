// Setting a file's modification time to the nanosecond, which the standard library's
// last_write_time does only to the second on some targets.
#pragma once

#include <ctime>
#include <string>

namespace testing_support {

// Sets name's modification time (UTC, since 1970) as finely as the system keeps it: on Windows
// to 100 nanoseconds. A failure is reported as a test failure.
void SetModificationTime(const std::string& name, const timespec& when);

}  // namespace testing_support
