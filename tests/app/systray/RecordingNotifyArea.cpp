/*
 * Each call is recorded before it is applied, and the icons are kept in a map keyed by receiver
 * and uID. Duplicate adds and modifies or deletes of absent keys therefore fail, but are still
 * recorded.
 */
#include "RecordingNotifyArea.h"

#include <stdexcept>

#include "app/systray/MessageReceiver.h"

namespace app {

bool TRecordingNotifyArea::Add(const TNotifyIconData& data) {
  calls_.push_back({TOperation::Add, data});
  // emplace leaves an existing entry untouched and reports false, so a second Add with the same
  // key is refused without changing the stored record.
  return icons_.emplace(TIconKey{data.hWnd, data.uID}, data).second;
}

bool TRecordingNotifyArea::Modify(const TNotifyIconData& data) {
  calls_.push_back({TOperation::Modify, data});
  const auto found = icons_.find(TIconKey{data.hWnd, data.uID});
  if (found == icons_.end()) return false;
  found->second = data;
  return true;
}

bool TRecordingNotifyArea::Delete(const TNotifyIconData& data) {
  calls_.push_back({TOperation::Delete, data});
  return icons_.erase(TIconKey{data.hWnd, data.uID}) == 1;
}

std::intptr_t TRecordingNotifyArea::SendNotice(std::uint32_t mouseMessage) {
  if (icons_.size() != 1) throw std::logic_error("not exactly one icon in the notification area");
  const TNotifyIconData& icon = icons_.begin()->second;
  // Sends the icon's callback message with its uID as WParam and the mouse message as LParam; the
  // result is whatever the receiver's handler returns.
  return icon.hWnd->Send(icon.uCallbackMessage, icon.uID, static_cast<std::intptr_t>(mouseMessage));
}

}  // namespace app
