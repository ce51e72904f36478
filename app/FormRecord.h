// The form recorder's file: one line per posted form, appended to "CgiFrm1.txt" beside the
// program.
#pragma once

#include <string>
#include <string_view>

#include "platform/DateTimeText.h"

namespace app {

inline constexpr std::string_view kRecordFileName = "CgiFrm1.txt";

// One record: the date and time as "YYYYMMDD HHNNSS ", the first name, ".", the last name,
// "@", the client's address and CR LF. A CR or LF inside a name is written as "%0D" or "%0A",
// so that a name can never start a record of its own.
std::string FormRecordLine(const platform::LocalDateTime& when, std::string_view first,
                           std::string_view last, std::string_view address);

// Appends records to the file at path as platform::AppendLocked does: created when missing,
// refused when it is a link or no regular file (a visitor's line must never reach a file it
// leads to), never waited for while another holder has it locked; throws EInOutError on failure.
void AppendToRecordFile(const std::string& path, std::string_view bytes);

}  // namespace app
