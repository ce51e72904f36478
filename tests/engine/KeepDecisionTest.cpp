/*
 * Checks RequestKeepsConnection against a table of version, method, header lines, request number
 * and expected answer. Per the table, HTTP/1.1 keeps unless a Connection token is exactly close in
 * any case. HTTP/1.0 keeps only with a single Keep-Alive token. The 1000th request never keeps. A
 * GET with a body, a Content-Length that is conflicting, negative or not a number, and any
 * Transfer-Encoding all end the connection.
 */
#include "engine/KeepDecision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(RequestKeepsConnection, DecidesByVersionConnectionLinesBodyAndCount) {
  struct Case {
    std::string version, method;
    std::vector<std::string> lines;
    int number;
    bool keeps;
  } cases[] = {
      {"HTTP/1.1", "GET", {}, 1, true},
      {"HTTP/1.1", "GET", {"Connection: close"}, 1, false},
      {"HTTP/1.1", "GET", {"connection: CLOSE"}, 1, false},
      {"HTTP/1.1", "GET", {"Connection: keep-alive, \t close\t"}, 1, false},
      {"HTTP/1.1", "GET", {"Connection: Keep-Alive", "Connection: close"}, 1, false},
      {"HTTP/1.1", "GET", {"Connection: closed"}, 1, true},
      {"HTTP/1.1", "GET", {"Connection: close-ish, TE"}, 1, true},
      {"HTTP/1.1", "GET", {"Connection : close"}, 1, true},  // names no Connection line
      {"HTTP/1.1", "GET", {"X-Connection: close"}, 1, true},
      {"HTTP/1.1", "GET", {"Connection: keep-alive"}, 999, true},
      {"HTTP/1.1", "GET", {}, 1000, false},
      {"HTTP/1.1", "HEAD", {"Content-Length: 0"}, 1, true},
      {"HTTP/1.1", "GET", {"Content-Length: 5"}, 1, false},
      {"HTTP/1.1", "GET", {"Content-Length: x"}, 1, false},
      {"HTTP/1.1", "POST", {"Content-Length: 5"}, 1, true},
      {"HTTP/1.1", "POST", {"Content-Length: 5", "content-length: 6"}, 1, false},
      {"HTTP/1.1", "POST", {"Content-Length: 5", "Content-Length:   5"}, 1, true},
      {"HTTP/1.1", "POST", {"Content-Length: -5"}, 1, false},
      {"HTTP/1.1", "POST", {"Transfer-Encoding: chunked"}, 1, false},
      {"HTTP/1.1", "GET", {"transfer-encoding: identity"}, 1, false},
      {"HTTP/1.0", "GET", {}, 1, false},
      {"HTTP/1.0", "GET", {"Connection: Keep-Alive"}, 1, true},
      {"HTTP/1.0", "GET", {"Connection: kEEP-aLIVE"}, 1, true},
      {"HTTP/1.0", "GET", {"Connection: Keep-Alive, TE"}, 1, false},
      {"HTTP/1.0", "GET", {"Connection: Keep-Alive "}, 1, false},
      {"HTTP/1.0", "GET", {"Connection: Keep-Alive"}, 1000, false},
      {"HTTP/1.00", "GET", {"Connection: Keep-Alive"}, 1, false},
      {"HTTP/2", "GET", {}, 1, false},
      {"FOO", "GET", {"Connection: keep-alive"}, 1, false},
  };
  for (const Case& c : cases) {
    std::string connection;  // as the connection fills it: the last Connection line's value
    for (const std::string& line : c.lines) {
      // Only these two exact prefixes, with one space, are captured, so "Connection : close"
      // leaves the value empty and that row keeps.
      if (line.starts_with("Connection: ") || line.starts_with("connection: ")) {
        // 12 is the length of "Connection: ", so the value is the rest of the line, with any inner
        // or trailing spaces kept.
        connection = line.substr(12);
      }
    }
    SCOPED_TRACE(c.version + " " + c.method + " #" + std::to_string(c.number) +
                 (c.lines.empty() ? "" : " " + c.lines.front()));
    // All the header lines are passed as well, so the Content-Length and Transfer-Encoding rows
    // are judged from them and not from the extracted value.
    EXPECT_EQ(RequestKeepsConnection({c.version, c.method, c.lines, connection, c.number}),
              c.keeps);
  }
}

}  // namespace
}  // namespace engine
