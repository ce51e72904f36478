// An invisible receiver that hands every message sent to it to one method: what a hidden
// utility window is elsewhere.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

namespace app {

// One message as the receiver's method gets it; the method leaves its answer in Result.
struct TMessage {
  std::uint32_t Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

// A QObject so that connections made with it as their context end when it is destroyed:
// a notice for a receiver that has gone is dropped.
class TMessageReceiver final : public QObject {
 public:
  using TMethod = std::function<void(TMessage& Message)>;

  explicit TMessageReceiver(TMethod method);

  // Hands the message to the method at once; returns the result it left (0 unless it set one).
  std::intptr_t Send(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

 private:
  TMethod method_;
};

}  // namespace app
