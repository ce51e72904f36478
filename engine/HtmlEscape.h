// Text put into an HTML page as text, never as markup.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Appends text with &, <, > and " written as HTML character references.
void AppendHtmlEscaped(std::string& out, std::string_view text);

}  // namespace engine
