// The record handed to the notification area on every add, modify and delete of an icon, and
// the message numbers that travel with the area's notices.
#pragma once

#include <QIcon>

#include <array>
#include <cstdint>

namespace app {

class TMessageReceiver;

// uFlags: which of the record's fields carry something.
inline constexpr std::uint32_t NIF_MESSAGE = 0x1;
inline constexpr std::uint32_t NIF_ICON = 0x2;
inline constexpr std::uint32_t NIF_TIP = 0x4;

// The first message number free for a program's own use.
inline constexpr std::uint32_t WM_USER = 0x0400;

// The mouse messages a notice reports in its LParam.
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;

struct TNotifyIconData {
  std::uint32_t cbSize = 0;            // size of the record layout the sender fills
  TMessageReceiver* hWnd = nullptr;    // receives the notices; names the icon with uID
  std::uint32_t uID = 0;               // the icon's number among its receiver's icons
  std::uint32_t uFlags = 0;            // NIF_ values
  std::uint32_t uCallbackMessage = 0;  // message number of the notices
  QIcon hIcon;                         // the picture; null for an empty one
  std::array<char, 64> szTip{};        // the tooltip, NUL-terminated
};

}  // namespace app
