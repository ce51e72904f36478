#include "app/systray/QtNotifyArea.h"

#include <QString>
#include <QSystemTrayIcon>

#include <cstring>
#include <optional>

#include "app/systray/MessageReceiver.h"

namespace app {

namespace {

// The mouse message that a notice reports for an activation of the icon; none for a reason
// the toolkit could not tell.
std::optional<std::uint32_t> MouseMessageFor(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Context:
      return WM_RBUTTONDOWN;
    case QSystemTrayIcon::DoubleClick:
      return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::Trigger:
      return WM_LBUTTONDOWN;
    case QSystemTrayIcon::MiddleClick:
      return WM_MBUTTONDOWN;
    case QSystemTrayIcon::Unknown:
      break;
  }
  return std::nullopt;
}

// Gives the icon the record's picture and tooltip, and shows it once it has a picture.
void ApplyRecord(QSystemTrayIcon& icon, const TNotifyIconData& data) {
  const std::size_t tipLength = strnlen(data.szTip.data(), data.szTip.size());
  icon.setIcon(data.hIcon);
  icon.setToolTip(QString::fromUtf8(data.szTip.data(), static_cast<qsizetype>(tipLength)));
  if (!data.hIcon.isNull()) icon.show();
}

}  // namespace

bool TQtNotifyArea::IsAvailable() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TQtNotifyArea::Add(const TNotifyIconData& data) {
  if (data.hWnd == nullptr) return false;
  const TIconKey key{data.hWnd, data.uID};
  if (icons_.contains(key)) return false;

  auto* icon = new QSystemTrayIcon(this);
  TMessageReceiver* receiver = data.hWnd;
  const std::uint32_t id = data.uID;
  const std::uint32_t message = data.uCallbackMessage;
  // With the receiver as context, its destruction ends the connection.
  connect(icon, &QSystemTrayIcon::activated, receiver,
          [receiver, id, message](QSystemTrayIcon::ActivationReason reason) {
            if (const auto mouseMessage = MouseMessageFor(reason)) {
              receiver->Send(message, id, static_cast<std::intptr_t>(*mouseMessage));
            }
          });
  ApplyRecord(*icon, data);
  icons_.emplace(key, icon);
  return true;
}

bool TQtNotifyArea::Modify(const TNotifyIconData& data) {
  const auto found = icons_.find(TIconKey{data.hWnd, data.uID});
  if (found == icons_.end()) return false;
  ApplyRecord(*found->second, data);
  return true;
}

bool TQtNotifyArea::Delete(const TNotifyIconData& data) {
  const auto found = icons_.find(TIconKey{data.hWnd, data.uID});
  if (found == icons_.end()) return false;
  QSystemTrayIcon* icon = found->second;
  icons_.erase(found);
  icon->hide();
  // The deletion may come from a handler of this icon's own notice, still inside its signal.
  icon->deleteLater();
  return true;
}

}  // namespace app
