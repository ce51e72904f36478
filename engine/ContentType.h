// The content type of a document, chosen from its file name's extension.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The content type for the extension of `fileName` (after its last ".", when no "/", "\" or
// ":" follows that dot), compared after folding ASCII letters to lower case;
// "application/binary" for an unknown extension or none.
std::string ContentTypeFromName(std::string_view fileName);

}  // namespace engine
