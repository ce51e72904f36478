// A notification area for tests: records every call with a copy of its record, keeps the icons
// present as the desktop would, and sends notices on a test's behalf.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "app/systray/NotifyArea.h"

namespace app {

class TRecordingNotifyArea final : public TNotifyArea {
 public:
  enum class TOperation { Add, Modify, Delete };
  struct TCall {
    TOperation Operation;
    TNotifyIconData Data;
  };
  using TIconKey = std::pair<const TMessageReceiver*, std::uint32_t>;

  // What IsAvailable answers: tests choose whether the desktop has a notification area.
  bool Available = true;

  bool IsAvailable() const override { return Available; }
  bool Add(const TNotifyIconData& data) override;
  bool Modify(const TNotifyIconData& data) override;
  bool Delete(const TNotifyIconData& data) override;

  // Every call in the order made; refused ones too.
  const std::vector<TCall>& Calls() const { return calls_; }
  // The icons present, each with its record as last added or modified.
  const std::map<TIconKey, TNotifyIconData>& Icons() const { return icons_; }

  // Sends the notice for a mouse message from the one icon present, as a click on it would;
  // returns the receiver's result. Throws std::logic_error unless exactly one icon is present.
  std::intptr_t SendNotice(std::uint32_t mouseMessage);

 private:
  std::vector<TCall> calls_;
  std::map<TIconKey, TNotifyIconData> icons_;
};

}  // namespace app
