#include "engine/NameSpelling.h"

#include "platform/AsciiText.h"

namespace engine {
namespace {

using platform::IsSeparator;
using platform::nrWindows;
using platform::TNameRule;

std::size_t LastSeparator(std::string_view name, TNameRule rule) {
  for (std::size_t i = name.size(); i > 0; --i) {
    if (IsSeparator(name[i - 1], rule)) return i - 1;
  }
  return std::string_view::npos;
}

// What such a file system keeps of a final name: dots and blanks at its end are dropped.
std::string_view TrimmedEnd(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

bool SameFolder(std::string_view a, std::string_view b, TNameRule rule) {
  if (rule != nrWindows) return a == b;
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool separators = IsSeparator(a[i], rule) && IsSeparator(b[i], rule);
    if (!separators && platform::AsciiLower(a[i]) != platform::AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool IsSpellingOf(std::string_view name, std::string_view entry, TNameRule rule) {
  // npos + 1 is 0: a name without a separator has an empty folder part.
  const std::size_t nameFolder = LastSeparator(name, rule) + 1;
  const std::size_t entryFolder = LastSeparator(entry, rule) + 1;
  if (!SameFolder(name.substr(0, nameFolder), entry.substr(0, entryFolder), rule)) return false;
  const std::string_view entryName = TrimmedEnd(entry.substr(entryFolder));
  return !entryName.empty() &&
         platform::EqualsIgnoringAsciiCase(TrimmedEnd(name.substr(nameFolder)), entryName);
}

}  // namespace engine
