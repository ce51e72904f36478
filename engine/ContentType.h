// The content type of a document, chosen from its file name's extension.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace engine {

struct TContentTypeRow {
  std::string_view Extension;  // lower case, without its dot
  std::string_view ContentType;
};

// The content type for the extension of `fileName` (after its last ".", when no "/", "\" or
// ":" follows that dot), compared after folding ASCII letters to lower case;
// "application/binary" for an unknown extension or none.
std::string ContentTypeFromName(std::string_view fileName);

// Every extension with a type of its own, in the order ContentTypeFromName compares them.
std::span<const TContentTypeRow> KnownContentTypes();

}  // namespace engine
