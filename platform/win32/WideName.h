// Names between the program, where they are UTF-8, and the Windows wide calls, where they are
// UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The name for a wide file call. Empty when name is not well-formed UTF-8 or holds a zero byte
// (which would make the system look up a shorter, different name): the system finds no file
// by an empty name, so such a name opens, makes and replaces nothing. Never the ANSI code page:
// it would read the bytes as other letters, or best-fit them to another file's name.
std::wstring WideName(std::string_view name);

// The UTF-8 form of a name that a wide call gave; none when it holds a surrogate without its
// pair, which no UTF-8 name could give back.
std::optional<std::string> Utf8Name(std::wstring_view name);

}  // namespace platform
