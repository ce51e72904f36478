// The settings file: a profile (INI) file of "[Section]" lines, each followed by its
// "key=value" lines.
//
// Sections and keys are compared without regard to ASCII case. A key and its value are read
// trimmed of blanks and tabs, the value being everything after the first "=". Lines are split at
// LF, an LF after a CR ends the line too; every line keeps its own line end. Reads of a missing
// file, section or key give the caller's default.
//
// Each write updates the file at once. It rewrites the whole file into a new file beside it
// and renames that over the old one, so a crash leaves either the old or the new file, never a
// half-written one. Every line that the write does not touch is kept byte for byte: other
// sections and keys, comments, blank lines, line ends. A new key goes after the last non-blank
// line of its section, a new section at the end of the file behind a blank line. New lines end
// with the file's first line end, CR LF in a new file (the file is shared with Windows tools).
// The first section of a name is the one that is read and written.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A settings write that did not reach the disk; what() is "Unable to write to " + the path.
class EIniFileException : public std::runtime_error {
 public:
  explicit EIniFileException(const std::string& path);
};

class ProfileFile {
 public:
  // Reads the file at path when it exists.
  explicit ProfileFile(std::string path);

  const std::string& FileName() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // The value as an integer (see ParseInteger32); defaultValue when it is not one.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
  // The value read as an integer, true when it is not 0; defaultValue when it is not one.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  // Sets key=value in section, creating the file, the section and the key as needed, and saves
  // the file. A line break in the section, key or value cuts it there, so that a value cannot
  // add lines of its own. Throws EIniFileException when the file cannot be written, and also
  // when it exists but could not be read (rewriting it would lose its content).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Writes the value in decimal.
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  // Writes "1" or "0".
  void WriteBool(std::string_view section, std::string_view key, bool value);

 private:
  struct Line {
    std::string text;
    std::string end;  // "\r\n", "\n" or "" for a last line without one
  };

  void Load();
  // The index of the section's header line, or lines_.size() when there is none.
  std::size_t FindSection(std::string_view section) const;
  // The index just past the last line of the section whose header is at index header.
  std::size_t SectionEnd(std::size_t header) const;
  // The index of the key's line in the section, or lines_.size() when there is none.
  std::size_t FindKey(std::string_view section, std::string_view key) const;
  void InsertLine(std::size_t index, std::string text);
  void Save() const;

  std::string path_;
  std::vector<Line> lines_;
  std::string new_line_end_ = "\r\n";
  bool unreadable_ = false;
};

}  // namespace platform
