/*
 * Checks a stream of answers by taking them off the front one at a time. CheckAnswers calls
 * CheckFirstAnswer, which finds the end of the head, splits it into CR LF lines, checks the status
 * line and the header names, and passes the status, Content-Range and Content-Length to
 * CheckContentRange. It then removes the head and the body from the view. Each check returns "" on
 * success or a short description, and the first description stops the loop, prefixed with the
 * answer's number. Printable renders raw bytes for that report.
 */
#include "AnswerCheck.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzzing {

namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool HasControl(std::string_view text) {
  for (const char c : text) {
    if (IsControl(c)) return true;
  }
  return false;
}

bool IsDecimal(std::string_view text) {
  // At most 18 digits, so the later std::stoll and std::stoull calls cannot overflow: 10^18 - 1 is
  // below 2^63.
  if (text.empty() || text.size() > 18) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::vector<std::string_view> SplitLines(std::string_view head) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // Only text ending in CR LF becomes a line; whatever follows the last CR LF is dropped.
  for (std::size_t end; (end = head.find("\r\n", start)) != std::string_view::npos;
       start = end + 2) {
    lines.push_back(head.substr(start, end - start));
  }
  return lines;
}

// Reads "A-B/SIZE" (decimal numbers) from the text after "bytes ".
bool ReadPartRange(std::string_view text, std::int64_t& first, std::int64_t& last,
                   std::int64_t& size) {
  const std::size_t dash = text.find('-');
  const std::size_t slash = text.find('/');
  // The first "-" must come before the first "/". For example, "0-4/10" gives first 0, last 4 and
  // size 10.
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
    return false;
  }
  const std::string_view parts[] = {text.substr(0, dash), text.substr(dash + 1, slash - dash - 1),
                                    text.substr(slash + 1)};
  for (const std::string_view part : parts) {
    if (!IsDecimal(part)) return false;
  }
  first = std::stoll(std::string(parts[0]));
  last = std::stoll(std::string(parts[1]));
  size = std::stoll(std::string(parts[2]));
  return true;
}

// A part names its bytes, which are as many as it announces and lie inside the document; the
// answer to a range that cannot be satisfied names the document's size and carries nothing.
std::string CheckContentRange(std::string_view code, std::string_view range,
                              std::string_view length) {
  constexpr std::string_view kUnit = "bytes ";
  if (code == "206 Partial Content") {
    std::int64_t first, last, size;
    if (!range.starts_with(kUnit) || !ReadPartRange(range.substr(kUnit.size()), first, last, size))
      return "a part without a Content-Range of bytes";
    if (first > last || last >= size) return "a Content-Range outside the document";
    // The count is compared as text, so a Content-Length with leading zeros fails. For example,
    // "bytes 5-9/10" needs exactly "5", not "05".
    if (std::to_string(last - first + 1) != length) return "a Content-Range of another length";
  } else if (code == "416 Range Not Satisfiable") {
    if (!range.starts_with("bytes */") || !IsDecimal(range.substr(8)))
      return "no Content-Range with the size";
    if (length != "0") return "a body after 416";
  } else if (!range.empty()) {
    return "a Content-Range in a whole answer";
  }
  return "";
}

// Checks the answer at the front of received and takes it off.
std::string CheckFirstAnswer(std::string_view& received, bool head) {
  const std::size_t head_end = received.find("\r\n\r\n");
  if (head_end == std::string_view::npos) return "no empty line after the header";
  // Keeping the two bytes after head_end keeps the CR LF of the last header line, so SplitLines
  // returns that line too. The list is never empty: for a head of only "\r\n\r\n" it holds one
  // empty line, which fails the version check.
  const std::vector<std::string_view> lines = SplitLines(received.substr(0, head_end + 2));
  for (const std::string_view line : lines) {
    if (HasControl(line)) return "a control byte inside a header line";
  }

  const std::string_view status = lines.front();
  const std::size_t blank = status.find(' ');
  if (blank == 0 || blank == std::string_view::npos) return "no version in the status line";
  const std::string_view code = status.substr(blank + 1);
  const bool success = code == "200 OK" || code == "206 Partial Content";
  const bool not_modified = code == "304 Not Modified";
  // The comparisons are exact, so the code and its reason must make up the whole rest of the
  // status line.
  if (!success && !not_modified && code != "404 Not Found" && code != "416 Range Not Satisfiable") {
    return "an unknown status";
  }

  std::string_view length;
  std::string_view range;
  int lengths = 0;
  int tags = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t colon = lines[i].find(": ");
    // A name needs ": " after it; a colon at position 0 means an empty name.
    if (colon == 0 || colon == std::string_view::npos) return "a header line without a name";
    if (lines[i].substr(0, colon).find(' ') != std::string_view::npos) return "a blank in a name";
    if (lines[i].substr(0, colon) == "Content-Length") {
      length = lines[i].substr(colon + 2);
      ++lengths;
    } else if (lines[i].substr(0, colon) == "Content-Range") {
      // With several Content-Range lines, only the last one is checked; Content-Length lines are
      // counted instead.
      range = lines[i].substr(colon + 2);
    } else if (lines[i].substr(0, colon) == "ETag") {
      ++tags;
    }
  }
  if (not_modified) {
    // It tells the client its copy is current: the tag that copy is known by, and no body.
    if (lengths != 0 || !range.empty() || tags != 1) return "a 304 that is not a bare head";
    received.remove_prefix(head_end + 4);
    return "";
  }
  if (lengths != 1) return "not exactly one Content-Length";
  if (!IsDecimal(length)) return "a Content-Length that is not a decimal number";
  if (std::string problem = CheckContentRange(code, range, length); !problem.empty()) {
    return problem;
  }

  const std::string_view body = received.substr(head_end + 4);
  // Only a 200 or 206 answer to HEAD carries no body; 404 and 416 bodies are still expected.
  const std::size_t expected = success && head ? 0 : std::stoull(std::string(length));
  if (body.size() < expected) {
    return "Content-Length " + std::string(length) + " but " + std::to_string(body.size()) +
           " bytes follow";
  }
  // Bytes past this body stay in received for the next round of CheckAnswers.
  received.remove_prefix(head_end + 4 + expected);
  return "";
}

}  // namespace

std::string CheckAnswers(std::string_view received, const std::vector<bool>& heads) {
  for (std::size_t index = 0; !received.empty(); ++index) {
    // Answers beyond the end of heads count as answers to a request other than HEAD.
    const bool head = index < heads.size() && heads[index];
    if (std::string problem = CheckFirstAnswer(received, head); !problem.empty()) {
      return "answer " + std::to_string(index + 1) + ": " + problem;
    }
  }
  return "";
}

std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      // An LF shows as "\n" followed by a real line break, so the report reads line by line; a CR
      // shows as \x0D.
      text += "\\n\n";
    } else if (IsControl(c) || byte > 126) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace fuzzing
