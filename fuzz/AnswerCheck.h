// What a well-formed answer of the engine looks like, for the fuzz targets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// Checks the bytes a client received for its requests: nothing, or answers one after the other,
// each made of a status line ("VERSION 200 OK", "206 Partial Content", "404 Not Found" or "416
// Range Not Satisfiable"), header lines "Name: value" with exactly one decimal Content-Length (and,
// for 206 and 416 only, a Content-Range that agrees with it), an empty line, and a body of exactly
// that many bytes (none for the success answer to a HEAD request: heads[i] tells whether answer
// i answers one); or "VERSION 304 Not Modified" with one ETag line, no length, range or body. Every
// line ends with CR LF and holds no other control byte. Returns "" when the answers are
// well-formed, otherwise what is wrong.
std::string CheckAnswers(std::string_view received, const std::vector<bool>& heads);

// The bytes with control bytes and those above 126 written as \xNN, for a report.
std::string Printable(std::string_view bytes);

}  // namespace fuzzing
