// The date-time type of the engine and the Last-Modified date of a document.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace engine {

// Whole days since 30 December 1899 in the integer part, the time of day as the fraction.
// Before that day the integer part is negative and the fraction still counts forward from
// midnight: -1.25 is 29 December 1899, 06:00.
using TDateTime = double;

// The date-time of a Unix time (seconds since 1 January 1970 UTC, plus 0..999999999
// nanoseconds). Defined for every input; far from 1970 the fraction loses precision.
TDateTime UnixTimeToDateTime(std::int64_t seconds, std::int64_t nanoseconds);

// The date as "Sat, 01 Jan 2000 12:34:56": day name, day, month name, four-digit year and time;
// milliseconds are dropped after rounding to whole milliseconds. No zone name: the caller
// appends " GMT". Empty text for a value outside 1 January 0001 to 31 December 9999 (or NaN),
// which no such text can show.
std::string HttpDateText(TDateTime value);

// A file's time (as the system gives it, UTC) as a date-time of its whole seconds, the fraction
// dropped; 0 when HttpDateText cannot show it.
TDateTime FileTimeToDateTime(const timespec& time);

// The modification time of the entry `name` (any kind, folders included; symbolic links are
// followed) as a UTC date-time; 0 when there is no such entry or its date cannot be shown by
// HttpDateText.
TDateTime FileLastWriteDate(const std::string& name);

}  // namespace engine
