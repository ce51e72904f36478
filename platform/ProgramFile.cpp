/*
 * Derives the names of the files kept beside the program from its path, by splitting it into
 * folder, name and extension at the last separator and the name's last dot.
 */
#include "platform/ProgramFile.h"

#include "platform/PathRules.h"

namespace platform {

namespace {

// The file name without its extension; a dot that begins the name (".hidden") starts no
// extension.
std::string_view StemOf(std::string_view name) {
  // Only the last dot counts: "app.tar.gz" gives "app.tar", while ".hidden" stays whole.
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string_view NameOf(std::string_view path) {
  const std::size_t slash = LastSeparator(path);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string AsciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) {
    // Only A to Z change; bytes outside ASCII pass unchanged, so UTF-8 names keep their other
    // letters.
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::string FolderOf(std::string_view path) {
  const std::size_t slash = LastSeparator(path);
  // Keeps the separator, so a file name can be appended directly; a bare name gives "", which
  // makes the result a name relative to the current folder.
  return std::string(slash == std::string_view::npos ? std::string_view{}
                                                     : path.substr(0, slash + 1));
}

std::string SettingsFilePath(std::string_view programPath) {
  return FolderOf(programPath) + AsciiLowerCase(StemOf(NameOf(programPath))) + ".ini";
}

std::string LogFilePath(std::string_view programPath) {
  return FolderOf(programPath) + std::string(StemOf(NameOf(programPath))) + ".log";
}

}  // namespace platform
