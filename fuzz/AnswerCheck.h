// What a well-formed answer of the engine looks like, for the fuzz targets.
#pragma once

#include <string>
#include <string_view>

namespace fuzzing {

// Checks the bytes a client received for one request: nothing, or exactly one answer made of
// a status line ("VERSION 200 OK", "206 Partial Content", "404 Not Found" or "416 Range Not
// Satisfiable"), header lines "Name: value" with exactly one decimal Content-Length (and, for
// 206 and 416 only, a Content-Range that agrees with it), an empty line, and a body of exactly
// that many bytes (none for the success answer to a HEAD request). Every line ends with CR LF and
// holds no other control byte. Returns "" when the answer is well-formed, otherwise what is wrong.
std::string CheckAnswer(std::string_view received, bool head);

// The bytes with control bytes and those above 126 written as \xNN, for a report.
std::string Printable(std::string_view bytes);

}  // namespace fuzzing
