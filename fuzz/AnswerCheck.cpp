#include "AnswerCheck.h"

#include <cstdio>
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
  if (text.empty() || text.size() > 18) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::vector<std::string_view> SplitLines(std::string_view head) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = head.find("\r\n", start)) != std::string_view::npos;
       start = end + 2) {
    lines.push_back(head.substr(start, end - start));
  }
  return lines;
}

}  // namespace

std::string CheckAnswer(std::string_view received, bool head) {
  if (received.empty()) return "";
  const std::size_t head_end = received.find("\r\n\r\n");
  if (head_end == std::string_view::npos) return "no empty line after the header";
  const std::vector<std::string_view> lines = SplitLines(received.substr(0, head_end + 2));
  for (const std::string_view line : lines) {
    if (HasControl(line)) return "a control byte inside a header line";
  }

  const std::string_view status = lines.front();
  const std::size_t blank = status.find(' ');
  if (blank == 0 || blank == std::string_view::npos) return "no version in the status line";
  const std::string_view code = status.substr(blank + 1);
  const bool success = code == "200 OK";
  if (!success && code != "404 Not Found") return "an unknown status";

  std::string_view length;
  int lengths = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t colon = lines[i].find(": ");
    if (colon == 0 || colon == std::string_view::npos) return "a header line without a name";
    if (lines[i].substr(0, colon).find(' ') != std::string_view::npos) return "a blank in a name";
    if (lines[i].substr(0, colon) == "Content-Length") {
      length = lines[i].substr(colon + 2);
      ++lengths;
    }
  }
  if (lengths != 1) return "not exactly one Content-Length";
  if (!IsDecimal(length)) return "a Content-Length that is not a decimal number";

  const std::string_view body = received.substr(head_end + 4);
  const std::string expected = success && head ? "0" : std::string(length);
  if (std::to_string(body.size()) != expected) {
    return "Content-Length " + std::string(length) + " but " + std::to_string(body.size()) +
           " bytes follow";
  }
  return "";
}

std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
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
