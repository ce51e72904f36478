/*
 * Builds the error from an errno value, taking the message from std::generic_category.
 */
#include "platform/InOutError.h"

#include <system_error>

namespace platform {

EInOutError::EInOutError(int errorCode)
    : std::runtime_error(std::generic_category().message(errorCode)), error_code_(errorCode) {}

}  // namespace platform
