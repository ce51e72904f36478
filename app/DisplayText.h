// What a client sent, made fit for one display or log line.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The bytes with every control byte written as "%XX" (upper-case hex): 0x00-0x1F, 0x7F, and
// 0x80-0x9F, which are control characters where the display reads bytes as Latin-1. So a
// client can never start a line of its own, or move the caret, in what is shown.
std::string OneLineText(std::string_view bytes);

}  // namespace app
