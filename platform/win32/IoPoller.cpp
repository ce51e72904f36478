#include "platform/IoPoller.h"

#include "platform/MessageLoop.h"

#include <winsock2.h>

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// The hidden window's own messages.
constexpr UINT kSocketNotice = WM_APP + 1;  // WParam: the socket (WSAAsyncSelect)
constexpr UINT kWakeNotice = WM_APP + 2;
constexpr UINT_PTR kTimerId = 1;
// Thread messages handled per blocking wait: a window that keeps posting cannot hold the
// sockets back for longer.
constexpr int kMaxThreadMessages = 64;

const wchar_t* WindowClass(WNDPROC procedure) {
  static const wchar_t* name = [procedure] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = procedure;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"TalivenMessageLoop";
    if (!RegisterClassExW(&cls)) throw std::runtime_error("RegisterClassExW failed");
    return cls.lpszClassName;
  }();
  return name;
}

// The notices a watch asks WSAAsyncSelect for. A notice only says "look at this socket": what
// is ready is read from WSAPoll.
long NoticeMask(std::uint32_t events) {
  long mask = FD_CLOSE;
  if (events & kIoRead) mask |= FD_READ | FD_ACCEPT;
  if (events & kIoWrite) mask |= FD_WRITE;
  return mask;
}

}  // namespace

// Readiness is level-triggered, as epoll's: a socket that has had a notice, or whose watch has
// changed, is looked at with WSAPoll each round until it is found not ready; only then does it
// wait for its next notice. Winsock re-enables a notice by the call that consumes what it
// announced (recv, accept, a send that would block), so a socket that is not ready when looked
// at always gets a notice when it becomes ready. Cost: one WSAPoll per round over the sockets
// found ready (and those just told), O(N) in their number.
struct IoPoller::Impl {
  struct WatchEntry {
    IoHandler* handler = nullptr;
    std::uint32_t events = 0;
    std::uint64_t generation = 0;
    bool to_look_at = false;
  };

  explicit Impl(MessageLoop& owner) : loop(owner) {}

  MessageLoop& loop;
  HWND window = nullptr;
  std::unordered_map<SOCKET, WatchEntry> watches;
  std::vector<SOCKET> to_look_at;  // the sockets whose entries have to_look_at set
  std::uint64_t next_generation = 1;
  bool timer_fired = false;
  bool look_again_posted = false;  // a wake is queued because sockets are left to look at
  bool waiting = false;            // inside Wait(), which takes the window's messages itself
  bool in_system_wait = false;     // inside Wait(), before its blocking wait has returned
  bool woken = false;              // a wake was taken from the queue since Wait() began

  void LookAt(SOCKET socket) {
    auto it = watches.find(socket);
    if (it == watches.end() || it->second.to_look_at) return;
    it->second.to_look_at = true;
    to_look_at.push_back(socket);
  }

  void Note(const MSG& msg) {
    if (msg.message == kSocketNotice) {
      LookAt(static_cast<SOCKET>(msg.wParam));
    } else if (msg.message == WM_TIMER && msg.wParam == kTimerId) {
      timer_fired = true;
    } else if (msg.message == kWakeNotice) {
      look_again_posted = false;
      woken = true;
    }
  }

  // Takes the hidden window's messages that wait, without blocking.
  void TakeOwnMessages() {
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) Note(msg);
  }

  // Blocks until the thread has a message, then handles those that wait: the window's own are
  // noted, the others dispatched to their windows; WM_QUIT ends Run().
  void PumpThreadMessages(int timeout_ms) {
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout_ms < 0 ? INFINITE : timeout_ms, QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    in_system_wait = false;  // Run() looks at what the handlers below ask before it waits again
    MSG msg;
    for (int i = 0; i < kMaxThreadMessages && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (msg.message == WM_QUIT) {
        loop.Quit();
        return;
      }
      if (msg.hwnd == window) {
        Note(msg);
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  static std::uint32_t Events(SHORT revents, std::uint32_t wanted) {
    std::uint32_t events = 0;
    // The end of the stream reads as readable: recv tells it.
    if ((revents & (POLLRDNORM | POLLHUP)) && (wanted & kIoRead)) events |= kIoRead;
    if ((revents & POLLWRNORM) && (wanted & kIoWrite)) events |= kIoWrite;
    if (revents & POLLERR) events |= kIoError;
    return events;
  }

  bool PollAndDispatch();
  static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
};

LRESULT CALLBACK IoPoller::Impl::WindowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!impl || (msg != kSocketNotice && msg != kWakeNotice && msg != WM_TIMER)) {
    return DefWindowProcW(window, msg, wparam, lparam);
  }
  // Dispatched by another message pump of the thread (a dialog's, a window's own): the loop
  // does its work from here, as the window's toolkit on Linux does when Fd() is readable.
  MSG taken{};
  taken.hwnd = window;
  taken.message = msg;
  taken.wParam = wparam;
  taken.lParam = lparam;
  impl->Note(taken);
  if (!impl->waiting) impl->loop.ProcessMessages();
  return 0;
}

// Looks at the sockets to look at, gives the ready ones their events and keeps them to look
// at next round; the others wait for their next notice.
bool IoPoller::Impl::PollAndDispatch() {
  if (to_look_at.empty()) return false;
  std::vector<WSAPOLLFD> polled;
  std::vector<std::uint64_t> generations;
  polled.reserve(to_look_at.size());
  for (const SOCKET socket : to_look_at) {
    auto it = watches.find(socket);
    if (it == watches.end()) continue;
    it->second.to_look_at = false;
    WSAPOLLFD entry{};
    entry.fd = socket;
    if (it->second.events & kIoRead) entry.events |= POLLRDNORM;
    if (it->second.events & kIoWrite) entry.events |= POLLWRNORM;
    polled.push_back(entry);
    generations.push_back(it->second.generation);
  }
  to_look_at.clear();
  if (polled.empty() || WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), 0) <= 0) {
    return false;
  }
  bool found = false;
  // Sockets found ready are ready again next round, as an epoll descriptor stays readable: a
  // message pump that waits for the thread's messages is told so.
  struct LookAgain {
    Impl& impl;
    ~LookAgain() {
      if (impl.to_look_at.empty() || impl.look_again_posted) return;
      impl.look_again_posted = PostMessageW(impl.window, kWakeNotice, 0, 0);
    }
  } look_again{*this};
  for (std::size_t i = 0; i < polled.size(); ++i) {
    auto it = watches.find(polled[i].fd);
    // A watch removed (or replaced) by an earlier handler of this round gets nothing.
    if (it == watches.end() || it->second.generation != generations[i]) continue;
    const std::uint32_t events = Events(polled[i].revents, it->second.events);
    if (events == 0) continue;
    found = true;
    LookAt(polled[i].fd);
    it->second.handler->HandleIo(events);
  }
  return found;
}

IoPoller::IoPoller(MessageLoop& loop) : impl_(std::make_unique<Impl>(loop)) {
  impl_->window = CreateWindowExW(0, WindowClass(Impl::WindowProc), L"", 0, 0, 0, 0, 0,
                                  HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!impl_->window) throw std::runtime_error("CreateWindowExW failed");
  SetWindowLongPtrW(impl_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
}

IoPoller::~IoPoller() {
  SetWindowLongPtrW(impl_->window, GWLP_USERDATA, 0);
  DestroyWindow(impl_->window);
}

int IoPoller::Fd() const {
  return -1;
}

void IoPoller::Watch(SocketHandle socket, std::uint32_t events, IoHandler& handler) {
  const auto native = static_cast<SOCKET>(socket);
  if (WSAAsyncSelect(native, impl_->window, kSocketNotice, NoticeMask(events)) != 0) {
    throw std::runtime_error("WSAAsyncSelect failed: " + std::to_string(WSAGetLastError()));
  }
  Impl::WatchEntry& entry = impl_->watches[native];
  entry = Impl::WatchEntry{&handler, events, impl_->next_generation++, false};
  impl_->LookAt(native);
}

void IoPoller::ModifyWatch(SocketHandle socket, std::uint32_t events) {
  const auto native = static_cast<SOCKET>(socket);
  auto it = impl_->watches.find(native);
  if (it == impl_->watches.end()) return;
  // Selecting again also re-enables the notices, so that a condition already true is told.
  if (WSAAsyncSelect(native, impl_->window, kSocketNotice, NoticeMask(events)) != 0) {
    throw std::runtime_error("WSAAsyncSelect failed: " + std::to_string(WSAGetLastError()));
  }
  it->second.events = events;
  impl_->LookAt(native);
}

void IoPoller::Unwatch(SocketHandle socket) {
  const auto native = static_cast<SOCKET>(socket);
  if (impl_->watches.erase(native) == 0) return;
  WSAAsyncSelect(native, impl_->window, 0, 0);
}

void IoPoller::HandOver(SocketHandle socket, IoHandler& handler) {
  auto it = impl_->watches.find(static_cast<SOCKET>(socket));
  if (it != impl_->watches.end()) it->second.handler = &handler;
}

void IoPoller::ForgetClosing(SocketHandle socket) {
  // Closing the socket ends its selection; notices still queued find no watch.
  impl_->watches.erase(static_cast<SOCKET>(socket));
}

bool IoPoller::InSystemWait() const {
  return impl_->in_system_wait;
}

void IoPoller::Wake() {
  PostMessageW(impl_->window, kWakeNotice, 0, 0);
}

void IoPoller::ClearWake() {
  // A wake message still queued only makes the window's handler look once more.
}

void IoPoller::ArmTimer(std::chrono::nanoseconds delay) {
  if (delay.count() < 0) {
    KillTimer(impl_->window, kTimerId);
    return;
  }
  // Whole milliseconds, rounded up, so that the timer never fires before the deadline.
  const auto ms = (delay.count() + 999999) / 1000000;
  SetTimer(impl_->window, kTimerId, static_cast<UINT>(std::max<long long>(ms, USER_TIMER_MINIMUM)),
           nullptr);
}

void IoPoller::AcknowledgeTimer() {
  impl_->timer_fired = false;
  // SetTimer repeats: the loop arms it again for the next deadline, or it stops here.
  KillTimer(impl_->window, kTimerId);
}

IoPoller::Round IoPoller::Wait(int timeout_ms) {
  struct Waiting {
    Impl& impl;
    bool was;
    ~Waiting() { impl.waiting = was; }
  } waiting{*impl_, impl_->waiting};
  impl_->waiting = true;
  // The look at the queue may already run a sent message's handler that ends the loop or posts
  // to it: its Wake() then keeps the wait below from blocking.
  if (timeout_ms != 0) impl_->in_system_wait = true;
  impl_->woken = false;
  impl_->TakeOwnMessages();
  if (timeout_ms != 0 && impl_->to_look_at.empty() && !impl_->timer_fired && !impl_->woken) {
    impl_->PumpThreadMessages(timeout_ms);
  }
  impl_->in_system_wait = false;
  Round round;
  round.found = impl_->PollAndDispatch();
  round.timer_fired = impl_->timer_fired;
  round.found = round.found || round.timer_fired;
  return round;
}

}  // namespace platform
