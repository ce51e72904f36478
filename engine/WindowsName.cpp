#include "engine/WindowsName.h"

#include <algorithm>
#include <array>

#include "platform/AsciiText.h"
#include "platform/NameRule.h"
#include "platform/Utf16Text.h"

namespace engine {
namespace {

bool IsSeparator(char c) {
  return platform::IsSeparator(c, platform::nrWindows);
}

// Devices whose names every folder holds.
constexpr std::array<std::string_view, 6> kDeviceNames{"CON", "PRN",    "AUX",
                                                       "NUL", "CONIN$", "CONOUT$"};

// The superscript digits 1, 2 and 3 that also number a port, in UTF-8.
constexpr std::array<std::string_view, 3> kSuperscriptDigits{"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};

// COM and LPT followed by one digit or one superscript digit.
bool IsPortName(std::string_view base) {
  if (base.size() < 4) return false;
  const std::string_view prefix = base.substr(0, 3);
  if (!platform::EqualsIgnoringAsciiCase(prefix, "COM") &&
      !platform::EqualsIgnoringAsciiCase(prefix, "LPT")) {
    return false;
  }
  const std::string_view number = base.substr(3);
  if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
  return std::find(kSuperscriptDigits.begin(), kSuperscriptDigits.end(), number) !=
         kSuperscriptDigits.end();
}

// Windows takes a segment for a device by the part before its first dot, blanks at its end
// dropped: "nul.txt", "Con .htm" and "COM1.tar.gz" all name devices.
bool IsDeviceName(std::string_view segment) {
  std::string_view base = segment.substr(0, segment.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const auto same = [base](std::string_view device) {
    return platform::EqualsIgnoringAsciiCase(base, device);
  };
  return std::any_of(kDeviceNames.begin(), kDeviceNames.end(), same) || IsPortName(base);
}

// A segment that Windows would open under another name or as a device.
bool IsRefusedSegment(std::string_view segment) {
  return segment.back() == '.' || segment.back() == ' ' || IsDeviceName(segment);
}

}  // namespace

bool IsSafeWindowsName(std::string_view name) {
  // The rules below read bytes; only strict UTF-8 gives the system the very name they read.
  if (!platform::IsUtf8(name)) return false;
  if (name.find(':') != std::string_view::npos) return false;
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) return false;
  int depth = 0;  // segments below the folder
  std::string_view segment;
  for (std::size_t start = 0; start <= name.size();) {
    const auto end =
        std::find_if(name.begin() + static_cast<std::ptrdiff_t>(start), name.end(), IsSeparator);
    const std::size_t stop = static_cast<std::size_t>(end - name.begin());
    segment = name.substr(start, stop - start);
    start = stop + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (--depth < 0) return false;
      continue;
    }
    if (IsRefusedSegment(segment)) return false;
    ++depth;
  }
  // The last segment names a folder when it is empty, "." or "..".
  return !segment.empty() && segment != "." && segment != "..";
}

}  // namespace engine
