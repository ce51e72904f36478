// What a client sent, made fit for one display or log line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// The bytes with every control byte written as "%XX" (upper-case hex): 0x00-0x1F, 0x7F, and
// 0x80-0x9F, which are control characters where the display reads bytes as Latin-1. So a
// client can never start a line of its own, or move the caret, in what is shown.
std::string OneLineText(std::string_view bytes);

// The most bytes of a posted body that its "Data: '" line shows: a form of ordinary size whole,
// and a long body at a cost that does not grow with it.
inline constexpr std::size_t kShownPostedBytes = 1000;

// The "Data: '" line of a body received so far: its first kShownPostedBytes bytes up to a zero
// byte, and, when more has arrived, " ... (N bytes)" after the closing quote with N the bytes
// received.
std::string PostedDataLine(std::string_view received);

}  // namespace app
