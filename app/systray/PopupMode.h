// Which clicks on the notification-area icon pop up its menu: a set of four values kept in one
// byte, bits 0 to 3 in the order of the values.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace app {

enum TPopupModeValue : std::uint8_t { pmLeftClick, pmRightClick, pmLeftDblClick, pmRightDblClick };

class TPopupMode {
 public:
  constexpr TPopupMode() = default;
  constexpr TPopupMode(std::initializer_list<TPopupModeValue> values) {
    for (const TPopupModeValue value : values) bits_ |= Bit(value);
  }

  constexpr bool Contains(TPopupModeValue value) const { return (bits_ & Bit(value)) != 0; }
  constexpr std::uint8_t Bits() const { return bits_; }

  friend constexpr bool operator==(TPopupMode, TPopupMode) = default;

 private:
  static constexpr std::uint8_t Bit(TPopupModeValue value) {
    return static_cast<std::uint8_t>(1u << value);
  }

  std::uint8_t bits_ = 0;
};

}  // namespace app
