// The program's own files (the program, its settings, log and record files), known by identity
// whatever name a request reaches them by: hard links, symbolic links, other spellings.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileCalls.h"
#include "platform/FileIdentity.h"

namespace app {

class TOwnFiles {
 public:
  // Status times may be coarser than the clock (a second on some file systems, a tick of the
  // kernel's coarse clock on others), so a change this close before a look is not trusted to
  // have been seen by it.
  static constexpr std::chrono::milliseconds kDefaultTimeMargin{2000};

  explicit TOwnFiles(std::chrono::milliseconds time_margin = kDefaultTimeMargin)
      : time_margin_(time_margin) {}

  void SetNames(std::vector<std::string> names);

  // Whether the opened file is one of them. The names are looked up again (a stat each on
  // Linux) only when the file may have become one since the last look: its status changed
  // shortly before that look or after it. Every way of making a file reachable by an own name
  // (creating, linking, renaming it) changes its status time, so an older file is an own file
  // only if it was one at the last look. The common case costs no system call.
  bool Contains(const platform::TFileStatus& file);

 private:
  using Clock = std::chrono::system_clock;
  bool MayHaveChangedSinceLastLook(const platform::TFileStatus& file) const;
  void LookUp();

  const std::chrono::milliseconds time_margin_;
  std::vector<std::string> names_;
  std::vector<std::optional<platform::TFileIdentity>> identities_;  // as found at the last look
  std::optional<Clock::time_point> looked_at_;                      // taken before that look
};

}  // namespace app
