// settings_writer write PATH | check PATH: a helper for the kill test of the settings file.
//
// "write" saves generation after generation of the program's five settings, one key at a time
// and in the program's order (at most 100,000 generations). It starts by writing again the
// generation the file holds, which a writer killed before may have left half-written.
//
// "check" reads the file and prints its generation; it fails unless the file holds a state that
// some moment of the writing left: the first keys of one generation and the rest of the one
// before, every value whole.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/ProfileFile.h"

namespace {

constexpr std::string_view kSection = "Data";
constexpr const char* kKeys[] = {"Port", "DocDir", "DefaultDoc", "DisplayHeader", "LogToFile"};
constexpr int kMaxGenerations = 100000;
constexpr const char* kMissing = "(missing)";

// The value key has in generation g; generation 0 is the file without any of them.
std::string ValueOf(std::string_view key, int g) {
  if (g == 0) return kMissing;
  if (key == "Port") return std::to_string(g);
  // A long value, so that a write takes long enough to be cut short.
  if (key == "DocDir") return "/srv/" + std::to_string(g) + "/" + std::string(4000, 'd') + "/";
  if (key == "DefaultDoc") return "index" + std::to_string(g) + ".htm";
  if (key == "DisplayHeader") return std::to_string(g % 2);
  return std::to_string(g / 2 % 2);
}

int Generation(const platform::ProfileFile& file) {
  return file.ReadInteger(kSection, "Port", 0);
}

int Write(const char* path) {
  platform::ProfileFile file(path);
  const int first = std::max(Generation(file), 1);
  for (int g = first; g < first + kMaxGenerations; ++g) {
    for (const char* key : kKeys) file.WriteString(kSection, key, ValueOf(key, g));
  }
  return 0;
}

int Check(const char* path) {
  const platform::ProfileFile file(path);
  const int g = Generation(file);
  bool older = false;  // a key of the generation before was seen: the rest must be older too
  for (const char* key : kKeys) {
    const std::string value = file.ReadString(kSection, key, kMissing);
    if (!older && value == ValueOf(key, g)) continue;
    if (g > 0 && value == ValueOf(key, g - 1)) {
      older = true;
      continue;
    }
    std::printf("generation %d: %s holds %.60s\n", g, key, value.c_str());
    return 1;
  }
  std::printf("%d\n", g);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) return Write(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
  std::fprintf(stderr, "usage: settings_writer write|check PATH\n");
  return 2;
}
