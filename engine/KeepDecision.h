// Whether a connection stays open after the answer to a request: read from the request's head
// alone, once it is complete. What happens later (a refused body, an answer cut short) can only
// turn a keep into a close.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace engine {

// A connection answers at most this many requests; the last one's answer closes it, so that no
// client holds one for ever by keeping it busy.
inline constexpr int kMaxRequestsPerConnection = 1000;

struct TKeepQuestion {
  std::string_view Version;  // as the connection parsed it: upper-cased and trimmed
  std::string_view Method;
  std::span<const std::string> HeaderLines;
  std::string_view HdrConnection;  // the last Connection line's value
  int Number;                      // of the request on its connection, from 1
};

// HTTP/1.1 keeps unless a Connection line holds the token "close"; HTTP/1.0 keeps only for
// exactly "Keep-Alive" (ignoring case); every other version closes. A request that carries a
// body the connection cannot place closes whatever it asks: one with Transfer-Encoding, a
// Content-Length whose lines do not all give one number, and a GET or HEAD (any method but
// POST) with a length other than 0, whose body would be read as the next request.
bool RequestKeepsConnection(const TKeepQuestion& request);

}  // namespace engine
