// Owns one handle of the system and closes it when destroyed. Traits name the handle's type,
// the value that holds nothing, and how a handle is closed.
#pragma once

#include <utility>

namespace platform {

template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }

  Handle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::kNone; }
  // Gives the handle up without closing it.
  Handle Release() { return std::exchange(handle_, Traits::kNone); }
  void Reset(Handle handle = Traits::kNone) {
    if (handle_ != Traits::kNone) Traits::Close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Traits::kNone;
};

}  // namespace platform
