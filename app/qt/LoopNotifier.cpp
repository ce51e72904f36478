#include "app/qt/LoopNotifier.h"

#include <exception>

namespace app {

TLoopNotifier::TLoopNotifier(platform::MessageLoop& loop,
                             std::function<void(const std::string&)> OnError)
    : loop_(loop), on_error_(std::move(OnError)), notifier_(loop.Fd(), QSocketNotifier::Read) {
  QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { Process(); });
}

void TLoopNotifier::Process() {
  // An exception must never unwind through the toolkit's event loop; report it and go on.
  try {
    loop_.ProcessMessages();
  } catch (const std::exception& e) {
    if (on_error_) on_error_(e.what());
  }
}

}  // namespace app
