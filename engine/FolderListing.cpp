/*
 * Builds a folder's listing page. TListingCollector keeps the entries that come first in the
 * page's order in a bounded heap and counts the rest, TakeSorted hands the kept ones over in
 * order, and FolderListingPage writes one table row per entry (a percent-encoded link, a readable
 * escaped name, a size and a date) under a title made from the decoded request path.
 */
#include "engine/FolderListing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "engine/HtmlEscape.h"
#include "engine/UrlDecode.h"
#include "platform/AsciiText.h"
#include "platform/Utf16Text.h"

namespace engine {
namespace {

// Readable on a phone: a viewport line, 18 px text (16 px for the size and date, stacked so that
// the name keeps most of a narrow screen), links at least 44 px tall (a finger's target). No
// script, no outside resource.
constexpr std::string_view kPageStart =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>Index of ";
// Closes the title and opens the h1, so the page writes the title text twice: once before this and
// once after.
constexpr std::string_view kPageStyle =
    "</title>\n<style>\n"
    "body{font:18px/1.4 sans-serif;margin:0 auto;padding:8px 12px;max-width:60em}\n"
    "h1{font-size:20px;overflow-wrap:anywhere}\n"
    "table{border-collapse:collapse;width:100%}\n"
    "td{border-top:1px solid #ddd;padding:0}\n"
    "td.n{width:100%}\n"
    "td.n a{display:flex;align-items:center;min-height:44px;padding:2px 0;"
    "overflow-wrap:anywhere}\n"
    "td.i{white-space:nowrap;text-align:right;color:#555;font-size:16px;line-height:1.3;"
    "padding:4px 0 4px 12px}\n"
    "</style></head>\n<body>\n<h1>Index of ";
constexpr std::string_view kPageEnd = "</body></html>\n";

// ASCII letters, digits and "-._~" stand for themselves in a link.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// The length of the UTF-8 sequence that lead begins; 0 for a byte that begins none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // Standard UTF-8: 0xC0 and 0xC1 would begin only overlong forms, 0xF5 and above go past the last
  // code point, and continuation bytes begin nothing.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Names compared as the page orders them: ASCII letters folded first, then the bytes.
bool NameBefore(std::string_view a, std::string_view b) {
  const auto folded = [](char x, char y) {
    return static_cast<unsigned char>(platform::AsciiLower(x)) <
           static_cast<unsigned char>(platform::AsciiLower(y));
  };
  const auto bytes = [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  };
  // "Apple" and "apple" are equal when folded, so neither test above decides; the byte test then
  // puts "Apple" first, since 'A' (0x41) is below 'a' (0x61).
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), bytes);
}

// Writes link and shown as given, so callers pass them already encoded and escaped.
void AppendRow(std::string& out, std::string_view link, std::string_view shown,
               std::string_view size, std::string_view date) {
  out += "<tr><td class=\"n\"><a href=\"";
  out += link;
  out += "\">";
  out += shown;
  out += "</a></td><td class=\"i\">";
  out += size;
  if (!date.empty()) {
    out += "<br>";
    out += date;
  }
  out += "</td></tr>\n";
}

void AppendEntryRow(std::string& out, const TListingEntry& entry) {
  std::string link = LinkFor(entry.Name);
  std::string shown;
  AppendShownName(shown, entry.Name);
  // The "/" goes on after encoding, so it stays literal; the folder's request then ends in "/" and
  // is listed rather than redirected.
  if (entry.IsFolder) {
    link += '/';
    shown += '/';
  }
  const std::string date = platform::FormatDateTime("YYYY-MM-DD HH:NN", entry.Modified);
  AppendRow(out, link, shown, entry.IsFolder ? "-" : SizeText(entry.Size), date);
}

}  // namespace

bool ListedBefore(const TListingEntry& a, const TListingEntry& b) {
  if (a.IsFolder != b.IsFolder) return a.IsFolder;
  return NameBefore(a.Name, b.Name);
}

void TListingCollector::Add(TListingEntry entry) {
  if (kept_.size() == most_) {
    ++unlisted_;
    // Once full, each further entry counts as unlisted, even one that takes a place, since the
    // entry it pushes out is then the unlisted one. The front is the last kept in page order.
    if (most_ == 0 || !ListedBefore(entry, kept_.front())) return;
    // With most 2 and {b, c} kept, adding a: c moves to the back, a overwrites it, push_heap
    // restores the heap; unlisted is 1.
    std::pop_heap(kept_.begin(), kept_.end(), ListedBefore);
    kept_.back() = std::move(entry);
  } else {
    kept_.push_back(std::move(entry));
  }
  std::push_heap(kept_.begin(), kept_.end(), ListedBefore);
}

std::vector<TListingEntry> TListingCollector::TakeSorted() {
  // Unlisted is left as it is.
  std::sort_heap(kept_.begin(), kept_.end(), ListedBefore);
  return std::exchange(kept_, {});
}

void AppendShownName(std::string& out, std::string_view name) {
  std::string readable;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(name[i]));
    // The whole sequence must fit in name and pass IsUtf8; otherwise only its first byte is
    // encoded and the scan goes on at the next byte, so "a\xFF" shows as "a%FF".
    if (length > 0 && i + length <= name.size() && platform::IsUtf8(name.substr(i, length))) {
      readable.append(name.substr(i, length));
      i += length;
    } else {
      AppendPercentEncoded(readable, static_cast<unsigned char>(name[i]));
      ++i;
    }
  }
  // Escaping follows encoding; it leaves the added "%" alone.
  AppendHtmlEscaped(out, readable);
}

std::string LinkFor(std::string_view name) {
  std::string link;
  link.reserve(name.size());
  AppendPercentEncoded(link, name, IsUnreserved);
  return link;
}

std::string SizeText(std::int64_t size) {
  // A count of 1,536 gives "1.5 KB", 1,048,525 gives "1.0 MB"; past GB the value stays in GB.
  if (size < 1024) return std::to_string(size) + " B";
  static constexpr std::array<const char*, 3> kUnits{"KB", "MB", "GB"};
  double value = static_cast<double>(size) / 1024;
  std::size_t unit = 0;
  // 1023.96 KB would round to "1024.0 KB": past that it is written in the next unit.
  while (value >= 1023.95 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string FolderListingPage(std::string_view path, bool atTop,
                              std::span<const TListingEntry> entries, std::size_t unlisted) {
  std::string title;
  // Shown as a name: bytes that are not UTF-8 appear as "%XX", markup is escaped.
  AppendShownName(title, DecodeUrl(path));
  std::string page;
  page.reserve(1024 + entries.size() * 200);
  page += kPageStart;
  page += title;
  page += kPageStyle;
  page += title;
  page += "</h1>\n<table>\n";
  // No size or date: the empty date leaves out the "<br>".
  if (!atTop) AppendRow(page, "../", "../", "", "");
  for (const TListingEntry& entry : entries) AppendEntryRow(page, entry);
  page += "</table>\n";
  if (unlisted > 0) {
    page += "<p>" + std::to_string(unlisted) + (unlisted == 1 ? " more entry" : " more entries") +
            " not listed.</p>\n";
  }
  page += kPageEnd;
  return page;
}

}  // namespace engine
