// Joins the platform's message loop to the toolkit's event loop: whenever the platform loop's
// descriptor is readable, its ready work is handled on this same thread.
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <string>

#include "platform/MessageLoop.h"

namespace app {

class TLoopNotifier {
 public:
  // OnError receives the text of an error that escaped a handler of the platform loop.
  TLoopNotifier(platform::MessageLoop& loop, std::function<void(const std::string&)> OnError);

 private:
  void Process();

  platform::MessageLoop& loop_;
  std::function<void(const std::string&)> on_error_;
  QSocketNotifier notifier_;
};

}  // namespace app
