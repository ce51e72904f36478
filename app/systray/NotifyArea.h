// The desktop's notification area, where icons stand for windows of the program.
//
// An icon is named by its receiver (hWnd) and its id (uID). Mouse activity over an icon comes
// back as a notice: the icon's uCallbackMessage sent to its receiver, with the id as WParam and
// the mouse message number (WM_LBUTTONDOWN and so on) as LParam. Every call takes the whole
// record: picture, tooltip and callback message alike.
#pragma once

#include "app/systray/NotifyIconData.h"

namespace app {

class TNotifyArea {
 public:
  virtual ~TNotifyArea() = default;
  // Whether the desktop has a notification area at all; without one an icon is never seen.
  virtual bool IsAvailable() const = 0;
  // Puts a new icon into the area; false when its receiver already has one with this id.
  virtual bool Add(const TNotifyIconData& data) = 0;
  // Gives the icon named by the record its picture and tooltip; false when there is none.
  virtual bool Modify(const TNotifyIconData& data) = 0;
  // Removes the icon named by the record; false when there is none.
  virtual bool Delete(const TNotifyIconData& data) = 0;
};

}  // namespace app
