// The program's own files (the program, its settings, log and record files), refused whatever
// name a request reaches them by: other spellings, hard links, symbolic links.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileCalls.h"
#include "platform/FileIdentity.h"

namespace app {

// When the own names are looked up to learn what they lead to.
enum TOwnFilesLookUp : std::uint8_t {
  // For every document. Where a disk may give one file another identity for each spelling of
  // its name, or again once the kernel has forgotten it, or stamp its times by another clock.
  olEveryDocument,
  // Remembered between documents, and looked up again only when a document's status changed
  // around or after the last look. Only where the disk keeps identities (KeepsFileIdentities).
  olWhenChanged,
};

class TOwnFiles {
 public:
  // Status times may be coarser than the clock (a second on some file systems, a tick of the
  // kernel's coarse clock on others), so a change this close before a look is not trusted to
  // have been seen by it.
  static constexpr std::chrono::milliseconds kDefaultTimeMargin{2000};

  explicit TOwnFiles(std::chrono::milliseconds time_margin = kDefaultTimeMargin)
      : time_margin_(time_margin) {}

  // The full names of the own files, all in one folder, as the program names them.
  void SetNames(std::vector<std::string> names);
  // Decided from the disk when the server starts; olEveryDocument until then.
  void SetLookUp(TOwnFilesLookUp lookUp);

  // Whether the document opened under the resolved name `document`, with the status `file`, is
  // one of them. First by name: a spelling of an own name in their folder (letter case, dots
  // and blanks at the end) is one, whatever the disk, at no cost. Then by identity: the file is
  // one when an own name leads to it, looked up as SetLookUp says (a stat each on Linux, an
  // open each on Windows). Every way of making a file reachable by an own name (creating,
  // linking, renaming it) changes its status time, so with olWhenChanged an older file is an
  // own file only if it was one at the last look, and the common case costs no system call.
  bool Contains(std::string_view document, const platform::TFileStatus& file);

 private:
  using Clock = std::chrono::system_clock;
  bool SpellsOwnName(std::string_view document) const;
  bool MayHaveChangedSinceLastLook(const platform::TFileStatus& file) const;
  void LookUp();

  const std::chrono::milliseconds time_margin_;
  TOwnFilesLookUp look_up_ = olEveryDocument;
  std::vector<std::string> names_;
  std::vector<std::optional<platform::TFileIdentity>> identities_;  // as found at the last look
  std::optional<Clock::time_point> looked_at_;                      // taken before that look
};

}  // namespace app
