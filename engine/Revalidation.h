// Whether a client's stored copy of a document is still the document: the entity tag this
// server gives a document, and the judgement of the If-None-Match and If-Modified-Since values.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The strong tag of a document of `size` bytes last written at `modified`: "SIZE-MTIME" with its
// quotes, the size and the time in nanoseconds since 1970 written in lower-case hexadecimal (a
// time before 1970 as "-" and its magnitude). Saving a page twice within a second changes it.
std::string EntityTag(std::int64_t size, const timespec& modified);

// True when the request's values (nullopt: no such line) say that the client holds the document
// whose tag and Last-Modified text are given. If-None-Match decides when present: "*", the tag,
// or a comma-separated list holding it (a weak W/ tag compared by its quoted part). Without it,
// If-Modified-Since must be the Last-Modified text exactly. Never true for a document without a
// date (last_modified empty).
bool ClientCopyIsCurrent(std::optional<std::string_view> if_none_match,
                         std::optional<std::string_view> if_modified_since, std::string_view tag,
                         std::string_view last_modified);

}  // namespace engine
