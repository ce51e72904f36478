/*
 * The POSIX path rules: '/' is the only separator, and the current folder is empty when it cannot
 * be read.
 */
#include "platform/PathRules.h"

#include <filesystem>
#include <system_error>

namespace platform {

const char kPathSeparator = '/';

std::size_t LastSeparator(std::string_view path) {
  return path.rfind('/');
}

std::string CurrentFolder() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string() : current.native();
}

}  // namespace platform
