#include "app/OwnFiles.h"

#include <algorithm>

#include "engine/NameSpelling.h"

namespace app {
namespace {

std::chrono::system_clock::time_point TimePointOf(const timespec& t) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

}  // namespace

void TOwnFiles::SetNames(std::vector<std::string> names) {
  names_ = std::move(names);
  looked_at_.reset();
}

void TOwnFiles::SetLookUp(TOwnFilesLookUp lookUp) {
  look_up_ = lookUp;
  // What was remembered may come from another disk, or from looks that were never to be kept.
  looked_at_.reset();
}

bool TOwnFiles::Contains(std::string_view document, const platform::TFileStatus& file) {
  if (SpellsOwnName(document)) return true;
  if (MayHaveChangedSinceLastLook(file)) LookUp();
  return std::any_of(identities_.begin(), identities_.end(),
                     [&file](const auto& own) { return own == file.Identity; });
}

bool TOwnFiles::SpellsOwnName(std::string_view document) const {
  return std::any_of(names_.begin(), names_.end(), [document](const std::string& own) {
    return engine::IsSpellingOf(document, own, platform::kNativeNameRule);
  });
}

bool TOwnFiles::MayHaveChangedSinceLastLook(const platform::TFileStatus& file) const {
  if (look_up_ == olEveryDocument || !looked_at_) return true;
  // Unknown where the system keeps no status time.
  if (file.StatusChange.tv_sec == 0 && file.StatusChange.tv_nsec == 0) return true;
  // A clock set back makes every later status time look old.
  if (Clock::now() < *looked_at_) return true;
  return TimePointOf(file.StatusChange) >= *looked_at_ - time_margin_;
}

void TOwnFiles::LookUp() {
  looked_at_ = Clock::now();
  identities_.clear();
  for (const std::string& name : names_) identities_.push_back(platform::IdentifyFile(name));
}

}  // namespace app
