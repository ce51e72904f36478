/*
 * Builds the form recorder's lines and appends them to its file. FormRecordLine escapes the names'
 * line breaks, and AppendToRecordFile passes the bytes on to platform::AppendLocked.
 */
#include "app/FormRecord.h"

#include "platform/LockedAppend.h"

namespace app {

namespace {

// Appends a name with its line breaks written as escapes.
void AppendOnOneLine(std::string& out, std::string_view name) {
  for (char c : name) {
    // Only CR and LF are escaped; every other byte is copied, so "A\r\nB" becomes "A%0D%0AB".
    if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string FormRecordLine(const platform::LocalDateTime& when, std::string_view first,
                           std::string_view last, std::string_view address) {
  // The pattern's trailing space separates the time from the first name.
  std::string line = platform::FormatDateTime("YYYYMMDD HHNNSS ", when);
  AppendOnOneLine(line, first);
  line += '.';
  AppendOnOneLine(line, last);
  line += '@';
  line += address;
  line += "\r\n";
  return line;
}

void AppendToRecordFile(const std::string& path, std::string_view bytes) {
  platform::AppendLocked(path, bytes);
}

}  // namespace app
