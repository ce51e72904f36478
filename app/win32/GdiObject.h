// Owns one GDI object (font, bitmap, brush) and deletes it when destroyed.
#pragma once

#include <windows.h>

#include <utility>

namespace app {

template <class THandle>
class TGdiObject {
 public:
  TGdiObject() = default;
  explicit TGdiObject(THandle handle) : FHandle(handle) {}
  ~TGdiObject() {
    if (FHandle) DeleteObject(FHandle);
  }
  TGdiObject(TGdiObject&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
  TGdiObject& operator=(TGdiObject&& other) noexcept {
    std::swap(FHandle, other.FHandle);
    return *this;
  }

  THandle Get() const { return FHandle; }

 private:
  THandle FHandle = nullptr;
};

using TFont = TGdiObject<HFONT>;
using TBitmap = TGdiObject<HBITMAP>;
using TBrush = TGdiObject<HBRUSH>;

}  // namespace app
