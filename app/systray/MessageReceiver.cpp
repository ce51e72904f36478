/*
 * Send packs the three values into a TMessage whose Result starts at 0, calls the method at once,
 * and returns its Result.
 */
#include "app/systray/MessageReceiver.h"

#include <utility>

namespace app {

TMessageReceiver::TMessageReceiver(TMethod method) : method_(std::move(method)) {}

std::intptr_t TMessageReceiver::Send(std::uint32_t msg, std::uintptr_t wParam,
                                     std::intptr_t lParam) {
  TMessage message{msg, wParam, lParam, 0};
  method_(message);
  return message.Result;
}

}  // namespace app
