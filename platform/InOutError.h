// The error of a failed file operation, carrying the name of its kind and the system's message
// separately so that a report can show both.
#pragma once

#include <stdexcept>
#include <string_view>

namespace platform {

class EInOutError : public std::runtime_error {
 public:
  // Takes the system's error number (errno); what() is its message, "No space left on device".
  explicit EInOutError(int errorCode);

  std::string_view KindName() const { return "EInOutError"; }
  int ErrorCode() const { return error_code_; }

 private:
  int error_code_;
};

}  // namespace platform
