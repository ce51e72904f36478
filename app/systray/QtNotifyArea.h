// The notification area of the desktop, through the toolkit's tray icon.
//
// Each icon is a QSystemTrayIcon without a menu of its own: the receiver decides what a click
// does. The icon's activation reasons become the notices' mouse messages: the context click
// WM_RBUTTONDOWN, a double click WM_LBUTTONDBLCLK, a single click WM_LBUTTONDOWN and the middle
// button WM_MBUTTONDOWN.
#pragma once

#include <QObject>

#include <cstdint>
#include <map>
#include <utility>

#include "app/systray/NotifyArea.h"

class QSystemTrayIcon;

namespace app {

// The tray icons are children of this object, so that the ones whose deferred deletion has not
// run yet go with it.
class TQtNotifyArea final : public QObject, public TNotifyArea {
 public:
  TQtNotifyArea() = default;

  // Asks the desktop each time: a notification area can come and go while the program runs.
  bool IsAvailable() const override;

  // Creates the icon; it is shown as soon as it has a picture (one without a picture would only
  // leave an empty slot in the area).
  bool Add(const TNotifyIconData& data) override;
  bool Modify(const TNotifyIconData& data) override;
  bool Delete(const TNotifyIconData& data) override;

 private:
  using TIconKey = std::pair<const TMessageReceiver*, std::uint32_t>;

  std::map<TIconKey, QSystemTrayIcon*> icons_;
};

}  // namespace app
