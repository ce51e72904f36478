// Windows hands a message that another thread sends to one of the loop thread's windows (the
// notification area's mouse notices may come so) to that window inside the thread's wait, which
// then goes on waiting. What the window's handler asks of the loop there, to end or to handle a
// posted message, must not wait for some later event.
#include "platform/MessageLoop.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace platform {
namespace {

constexpr UINT kAsk = WM_APP + 1;

// A window whose handler of kAsk runs OnAsk.
class AskedWindow {
 public:
  AskedWindow() {
    WNDCLASSW cls{};
    cls.lpfnWndProc = Procedure;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"SentMessageTestWindow";
    RegisterClassW(&cls);
    window_ = CreateWindowExW(0, cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              cls.hInstance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~AskedWindow() { DestroyWindow(window_); }
  AskedWindow(const AskedWindow&) = delete;
  AskedWindow& operator=(const AskedWindow&) = delete;

  HWND Handle() const { return window_; }
  std::function<void()> OnAsk;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<AskedWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (msg == kAsk && self && self->OnAsk) {
      self->OnAsk();
      return 0;
    }
    return DefWindowProcW(window, msg, wparam, lparam);
  }
  HWND window_ = nullptr;
};

class Relay : public MessageTarget {
 public:
  explicit Relay(MessageLoop& loop) : MessageTarget(loop) {}
  std::function<void()> OnMessage;

 protected:
  void HandleMessage(const Message&) override { OnMessage(); }
};

// Runs the loop while another thread sends kAsk to the window, either while the loop waits or
// while it is busy in a handler, so that its next look at the queue takes the message. True when
// the loop ended by what the window's handler asked, false when only the safety timer ended it.
bool EndsByTheSentMessage(MessageLoop& loop, AskedWindow& window, bool while_busy) {
  bool by_safety_timer = false;
  loop.AddTimer(std::chrono::seconds(10), [&] {
    by_safety_timer = true;
    loop.Quit();
  });
  if (while_busy) loop.AddTimer(std::chrono::milliseconds(1), [] { Sleep(600); });
  std::thread sender([&] {
    Sleep(200);  // the loop waits, or is busy, by then
    SendMessageW(window.Handle(), kAsk, 0, 0);
  });
  loop.Run();
  sender.join();
  return !by_safety_timer;
}

TEST(SentMessages, AHandlerRunInsideTheLoopsLookAtTheQueueEndsTheLoop) {
  for (const bool while_busy : {false, true}) {
    MessageLoop loop;
    AskedWindow window;
    window.OnAsk = [&] { loop.Quit(); };
    EXPECT_TRUE(EndsByTheSentMessage(loop, window, while_busy)) << "while busy: " << while_busy;
  }
}

TEST(SentMessages, AMessagePostedThereIsHandledAtOnce) {
  for (const bool while_busy : {false, true}) {
    MessageLoop loop;
    AskedWindow window;
    Relay relay(loop);
    relay.OnMessage = [&] { loop.Quit(); };
    window.OnAsk = [&] { relay.Post(kFirstOwnMessage + 1); };
    EXPECT_TRUE(EndsByTheSentMessage(loop, window, while_busy)) << "while busy: " << while_busy;
  }
}

}  // namespace
}  // namespace platform
