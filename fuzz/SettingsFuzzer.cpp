// The settings file: an arbitrary file is parsed, a few values are written into it, and the
// file parsed again must give every value as written (its first line, trimmed of blanks and
// tabs, as reading gives it) while every other value stays what it was.
//
// Input (through FuzzedDataProvider): up to three writes, each a section, a key and a value;
// the remaining bytes are the file's content.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "platform/ProfileFile.h"

namespace {

// The program's own names, and a second spelling of its section.
constexpr std::array<std::string_view, 3> kSections{"Data", "DATA", "Other"};
constexpr std::array<std::string_view, 6> kKeys{"DocDir",        "DefaultDoc", "Port",
                                                "DisplayHeader", "LogToFile",  "AutoHide"};
constexpr std::string_view kMissing = "\x01(missing)";

// Sections are compared without regard to case: "Data" and "DATA" are one.
std::string SectionId(std::string_view section) {
  return section == "Other" ? "other" : "data";
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Every value the program's names give, keyed by section and key.
std::map<std::pair<std::string, std::string_view>, std::string> ReadAll(
    const platform::ProfileFile& file) {
  std::map<std::pair<std::string, std::string_view>, std::string> values;
  for (const std::string_view section : kSections) {
    for (const std::string_view key : kKeys) {
      values[{SectionId(section), key}] = file.ReadString(section, key, kMissing);
      (void)file.ReadBool(section, key, false);
    }
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch;
  static const std::string path = (scratch.Path() / "taliven.ini").string();
  FuzzedDataProvider input(data, size);
  struct Write {
    std::string_view section, key;
    std::string value;
  };
  std::vector<Write> writes(input.ConsumeIntegralInRange<std::size_t>(0, 3));
  for (Write& write : writes) {
    write.section = kSections[input.ConsumeIntegralInRange<std::size_t>(0, kSections.size() - 1)];
    write.key = kKeys[input.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)];
    write.value = input.ConsumeRandomLengthString(64);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << input.ConsumeRemainingBytesAsString();

  platform::ProfileFile file(path);
  auto expected = ReadAll(file);
  for (const Write& write : writes) {
    file.WriteString(write.section, write.key, write.value);
    const std::string_view value = write.value;
    expected[{SectionId(write.section), write.key}] =
        Trimmed(value.substr(0, value.find_first_of("\r\n")));
  }

  const platform::ProfileFile again(path);
  const auto reread = ReadAll(again);
  for (const auto& [name, value] : expected) {
    if (reread.at(name) != value) {
      std::fprintf(stderr, "[%s] %s: expected \"%s\", read \"%s\"\n", name.first.c_str(),
                   std::string(name.second).c_str(), value.c_str(), reread.at(name).c_str());
      std::abort();
    }
  }
  return 0;
}
