// How the system writes file names.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The separator the system puts between folder names: "/" on Linux, "\" on Windows.
extern const char kPathSeparator;

// The position of the last separator in path; npos when it has none.
std::size_t LastSeparator(std::string_view path);

// The current folder of the process (UTF-8 on Windows); "" when unknown.
std::string CurrentFolder();

}  // namespace platform
