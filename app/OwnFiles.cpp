#include "app/OwnFiles.h"

#include <algorithm>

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

bool TOwnFiles::Contains(const platform::TFileStatus& file) {
  if (MayHaveChangedSinceLastLook(file)) LookUp();
  return std::any_of(identities_.begin(), identities_.end(),
                     [&file](const auto& own) { return own == file.Identity; });
}

bool TOwnFiles::MayHaveChangedSinceLastLook(const platform::TFileStatus& file) const {
  if (!looked_at_) return true;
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
