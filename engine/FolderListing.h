// The page that lists a folder's entries for a browser: a pure rule over the entries given,
// the same on every target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTimeText.h"

namespace engine {

// The page lists at most this many entries, then says how many more there are: a folder of a
// million files must not make a page of a hundred megabytes.
inline constexpr std::size_t kMostListedEntries = 10000;

struct TListingEntry {
  std::string Name;  // the entry's name as the system writes it, any bytes
  bool IsFolder = false;
  std::int64_t Size = 0;             // bytes; not shown for a folder
  platform::LocalDateTime Modified;  // local time
};

// The page's order: the folders, then the files, each group by name with ASCII letters folded,
// then by the names' bytes.
bool ListedBefore(const TListingEntry& a, const TListingEntry& b);

// Keeps the entries that come first in the page's order, at most `most` of them, and counts the
// others: a folder of any size holds at most `most` entries in memory. O(log most) per entry.
class TListingCollector {
 public:
  explicit TListingCollector(std::size_t most = kMostListedEntries) : most_(most) {}
  void Add(TListingEntry entry);
  // The entries kept, in the page's order; the collector is empty afterwards.
  std::vector<TListingEntry> TakeSorted();
  // How many entries were added beyond those kept.
  std::size_t Unlisted() const { return unlisted_; }

 private:
  std::size_t most_;
  std::vector<TListingEntry> kept_;  // a heap, the last in the page's order on top
  std::size_t unlisted_ = 0;
};

// The whole page for a folder whose request path is `path` (undecoded, ending in "/"): a link
// to the parent folder unless `atTop`, then `entries` (sorted), then, when `unlisted` is not
// zero, a line saying how many more there are.
std::string FolderListingPage(std::string_view path, bool atTop,
                              std::span<const TListingEntry> entries, std::size_t unlisted);

// A name as the page shows it: bytes that are not part of well-formed UTF-8 written as "%XX",
// then HTML-escaped.
void AppendShownName(std::string& out, std::string_view name);

// The link text for a name: every byte but ASCII letters, digits and "-._~" as "%XX".
std::string LinkFor(std::string_view name);

// "N B" under 1,024 bytes, else KB, MB or GB (1,024-based) with one decimal.
std::string SizeText(std::int64_t size);

}  // namespace engine
