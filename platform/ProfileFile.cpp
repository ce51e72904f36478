/*
 * Keeps a profile file as a list of lines, each with its own line end. The constructor reads them
 * once through Load, and Save writes them back whole after every write. Reads find a value through
 * FindSection, SectionEnd and FindKey over that list, taking the first section and the first key
 * of a name. WriteString changes or inserts one line, saves, and puts the old lines back when the
 * save fails, so the list keeps matching the disk.
 */
#include "platform/ProfileFile.h"

#include <optional>
#include <string>

#include "platform/AsciiText.h"
#include "platform/FileCalls.h"
#include "platform/IntegerText.h"

namespace platform {

namespace {

// The name of the section that a "[name]" line starts; none for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  // Blanks before the bracket are allowed, and text after the last "]" is dropped: "  [ Net ] ;x"
  // gives "Net".
  line = TrimBlanksAndTabs(line);
  if (!line.starts_with('[')) return std::nullopt;
  const std::size_t close = line.rfind(']');
  if (close == std::string_view::npos || close == 0) return std::nullopt;
  return TrimBlanksAndTabs(line.substr(1, close - 1));
}

// The key of a "key=value" line; none for a line without "=".
std::optional<std::string_view> KeyName(std::string_view line) {
  // Only the first "=" splits, so "a=b=c" has the key "a".
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return TrimBlanksAndTabs(line.substr(0, equals));
}

// Called only on a line that FindKey found, which holds "="; the value is everything after the
// first one, trimmed: " a = b=c " gives "b=c".
std::string_view ValueOf(std::string_view line) {
  return TrimBlanksAndTabs(line.substr(line.find('=') + 1));
}

// Cuts at the first CR or LF; a text without either is returned whole.
std::string_view FirstLineOf(std::string_view text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

EIniFileException::EIniFileException(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

// The file is read here only; every later write rewrites it from these lines, so changes made to
// the file in between are overwritten.
ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {
  Load();
}

// Reads the file into lines; a missing file (or folder) is an empty one.
void ProfileFile::Load() {
  std::string content;
  const WholeFileRead read = ReadWholeFile(path_, content);
  // A missing file leaves no lines and unreadable_ false, so the first write creates it; only
  // kUnreadable blocks writes.
  if (read != WholeFileRead::kRead) {
    unreadable_ = read == WholeFileRead::kUnreadable;
    return;
  }

  std::string_view rest = content;
  bool first_end = true;
  // Example: "a=1\r\nb=2" gives {"a=1", "\r\n"} and {"b=2", ""}; a CR that no LF follows stays in
  // the text.
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    Line line;
    if (lf == std::string_view::npos) {
      line.text = rest;
      rest = {};
    } else {
      const bool crlf = lf > 0 && rest[lf - 1] == '\r';
      line.text = rest.substr(0, crlf ? lf - 1 : lf);
      line.end = crlf ? "\r\n" : "\n";
      rest.remove_prefix(lf + 1);
      // Only the first line end decides the end of new lines; a file without any LF keeps CR LF.
      if (first_end) new_line_end_ = line.end;
      first_end = false;
    }
    lines_.push_back(std::move(line));
  }
}

std::size_t ProfileFile::FindSection(std::string_view section) const {
  // Scans from the top and stops at the first matching header, so a later section of the same name
  // is never read or written.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::optional<std::string_view> name = SectionName(lines_[i].text);
    if (name && EqualsIgnoringAsciiCase(*name, section)) return i;
  }
  return lines_.size();
}

std::size_t ProfileFile::SectionEnd(std::size_t header) const {
  // A section runs up to the next header; lines before the first header belong to no section.
  std::size_t end = header + 1;
  while (end < lines_.size() && !SectionName(lines_[end].text)) ++end;
  return end;
}

std::size_t ProfileFile::FindKey(std::string_view section, std::string_view key) const {
  const std::size_t header = FindSection(section);
  if (header == lines_.size()) return lines_.size();
  const std::size_t end = SectionEnd(header);
  // The first matching key wins; the "=" lines of other sections are never looked at.
  for (std::size_t i = header + 1; i < end; ++i) {
    const std::optional<std::string_view> name = KeyName(lines_[i].text);
    if (name && EqualsIgnoringAsciiCase(*name, key)) return i;
  }
  return lines_.size();
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
  const std::size_t line = FindKey(section, key);
  return std::string(line == lines_.size() ? defaultValue : ValueOf(lines_[line].text));
}

int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                                 int32_t defaultValue) const {
  const std::size_t line = FindKey(section, key);
  // Starts at the default, which is returned untouched when the key is missing.
  int32_t value = defaultValue;
  if (line != lines_.size()) ParseInteger32(ValueOf(lines_[line].text), value);
  return value;
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key,
                           bool defaultValue) const {
  // The default goes in as 1 or 0; any non-zero integer, such as 2 or -1, reads as true.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  // Cut before anything else, so a value "a\nb" is written as "a".
  section = FirstLineOf(section);
  key = FirstLineOf(key);
  value = FirstLineOf(value);
  // Checked before the lines change, so nothing needs restoring.
  if (unreadable_) throw EIniFileException(path_);

  // A copy of the lines for the failure path, so that a later write does not save the change that
  // failed.
  std::vector<Line> before = lines_;
  const std::size_t keyLine = FindKey(section, key);
  const std::size_t header = FindSection(section);
  if (keyLine != lines_.size()) {
    Line& line = lines_[keyLine];
    // Keeps the key's spelling and the line's own end from the file but drops the blanks around
    // "=": "Port = 80" becomes "Port=8080".
    line.text = std::string(*KeyName(line.text)) + "=" + std::string(value);
  } else if (header != lines_.size()) {
    // Steps back over blank lines at the end of the section, never onto the header: with "[A]",
    // "a=1", "", "[B]" the end is 3, the new line goes to index 2, and the blank line stays before
    // "[B]".
    std::size_t after = SectionEnd(header);
    while (after > header + 1 && TrimBlanksAndTabs(lines_[after - 1].text).empty()) --after;
    InsertLine(after, std::string(key) + "=" + std::string(value));
  } else {
    // A blank separator line only when the file has lines and its last one is not blank already.
    if (!lines_.empty() && !TrimBlanksAndTabs(lines_.back().text).empty()) {
      InsertLine(lines_.size(), "");
    }
    InsertLine(lines_.size(), "[" + std::string(section) + "]");
    InsertLine(lines_.size(), std::string(key) + "=" + std::string(value));
  }

  try {
    Save();
  } catch (const EIniFileException&) {
    // Puts the lines back as they were, so memory again matches the file still on disk.
    lines_ = std::move(before);
    throw;
  }
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void ProfileFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// Inserts a line before index; the line before it gets a line end when it had none. A last
// line that ends in a CR gets CR LF, so that its CR stays part of its value: an LF alone would
// make the CR the start of the line end.
void ProfileFile::InsertLine(std::size_t index, std::string text) {
  // Only the file's last line can lack an end, so this applies when appending after it.
  if (index > 0 && lines_[index - 1].end.empty()) {
    Line& last = lines_[index - 1];
    last.end = last.text.ends_with('\r') ? "\r\n" : new_line_end_;
  }
  // The inserted line always gets a line end, even as the new last line.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index),
                Line{std::move(text), new_line_end_});
}

void ProfileFile::Save() const {
  std::string content;
  // Joining each text with its end reproduces every untouched line byte for byte.
  for (const Line& line : lines_) content += line.text + line.end;
  if (!ReplaceFileContent(path_, content)) throw EIniFileException(path_);
}

}  // namespace platform
