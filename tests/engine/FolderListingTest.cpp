/*
 * Tests the parts of a folder listing that need no server. TListingCollector gathers entries,
 * keeps the first kMostListedEntries in page order and counts the rest. FolderListingPage renders
 * the kept entries as an HTML table with a parent row unless the folder is the top. LinkFor,
 * AppendShownName and SizeText give each row its href, shown text and size, and MayBeListed
 * filters names under each name rule. File and Folder build entries with fixed times, so rows can
 * be compared exactly.
 */
#include "engine/FolderListing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ListedFolder.h"

namespace engine {
namespace {

// The fields are name, whether the entry is a folder, size in bytes, and modification time as
// year, month, day, hour, minute and second.
TListingEntry File(std::string name, std::int64_t size = 0) {
  return {std::move(name), false, size, {2026, 3, 4, 5, 6, 7}};
}

TListingEntry Folder(std::string name) {
  // A folder's size is never shown; its row shows "-".
  return {std::move(name), true, 4096, {2025, 12, 31, 23, 59, 0}};
}

std::vector<std::string> Names(const std::vector<TListingEntry>& entries) {
  std::vector<std::string> names;
  for (const TListingEntry& entry : entries) names.push_back(entry.Name);
  return names;
}

// The page's rows, each as the text between "<tr>" and "</tr>".
std::vector<std::string> Rows(const std::string& page) {
  std::vector<std::string> rows;
  // Each "<tr>" is taken to have a closing "</tr>" after it, and the search resumes from that
  // closing tag.
  for (std::size_t at = page.find("<tr>"); at != std::string::npos; at = page.find("<tr>", at)) {
    const std::size_t end = page.find("</tr>", at);
    rows.push_back(page.substr(at + 4, end - at - 4));
    at = end;
  }
  return rows;
}

// Folders come before files. Names compare case-folded with the bytes as tie-break, so "A.txt"
// precedes "a.txt". Digits compare as text, so "10" precedes "9", and the UTF-8 name sorts last
// because its bytes are above ASCII.
TEST(FolderListingTest, FoldersFirstThenFilesEachByFoldedNameThenBytes) {
  TListingCollector collector;
  for (auto entry : {File("b.txt"), Folder("Zeta"), File("B.txt"), File("a.txt"), Folder("alpha"),
                     File("_x"), File("\xC3\xA9t\xC3\xA9"), File("A.txt"), File("10"), File("9")}) {
    collector.Add(entry);
  }
  // "_" comes before the letters, as it does before the lower-case ones they fold to.
  EXPECT_EQ(Names(collector.TakeSorted()),
            (std::vector<std::string>{"alpha", "Zeta", "10", "9", "_x", "A.txt", "a.txt", "B.txt",
                                      "b.txt", "\xC3\xA9t\xC3\xA9"}));
  EXPECT_EQ(collector.Unlisted(), 0);
}

// The first entries in the page's order are kept, whatever order they came in, and the others
// are counted.
TEST(FolderListingTest, KeepsTheFirstTenThousandAndCountsTheRest) {
  TListingCollector collector;
  // Entries arrive in reverse, so keeping the first in page order cannot depend on arrival order.
  // With 10002 files plus one folder, the folder and f00000 through f09998 are kept and 3 are
  // counted as unlisted.
  for (int n = 10001; n >= 0; --n) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d", n);
    collector.Add(File(name));
  }
  collector.Add(Folder("zz"));
  const std::vector<TListingEntry> kept = collector.TakeSorted();
  ASSERT_EQ(kept.size(), kMostListedEntries);
  EXPECT_EQ(kept.front().Name, "zz");
  EXPECT_EQ(kept[1].Name, "f00000");
  EXPECT_EQ(kept.back().Name, "f09998");
  EXPECT_EQ(collector.Unlisted(), 3);

  const std::string page = FolderListingPage("/big/", false, kept, collector.Unlisted());
  // The page gets one row per kept entry plus one for the parent folder.
  EXPECT_EQ(Rows(page).size(), kMostListedEntries + 1);  // the parent's row too
  EXPECT_NE(page.find("<p>3 more entries not listed.</p>"), std::string::npos);
  // One unlisted entry uses the singular, and none leaves the note out entirely.
  EXPECT_NE(FolderListingPage("/big/", false, {}, 1).find("<p>1 more entry not listed.</p>"),
            std::string::npos);
  EXPECT_EQ(FolderListingPage("/big/", false, {}, 0).find("not listed"), std::string::npos);
}

// Only letters, digits and "-_.~" stay as they are. Every other byte, including '/', '\\', ':',
// '+' and '%', becomes "%" with two upper-case hex digits.
TEST(FolderListingTest, LinksEncodeEveryByteButUnreservedOnes) {
  const struct {
    std::string name;
    std::string link;
  } cases[] = {
      {"plain-Name_1.2~", "plain-Name_1.2~"}, {"a b", "a%20b"},       {"<&\">'", "%3C%26%22%3E%27"},
      {"100%#?.txt", "100%25%23%3F.txt"},     {"\xC3\xA9", "%C3%A9"}, {"\xFF\x01", "%FF%01"},
      {"a/b\\c:d+e", "a%2Fb%5Cc%3Ad%2Be"},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkFor(c.name), c.link) << c.name;
}

// The HTML specials < > & " are escaped and valid UTF-8 is kept. Each byte of an invalid sequence
// (a lone Latin-1 byte, a cut-off, overlong or surrogate sequence) is written as "%XX", while a
// literal '%' is left as it is.
TEST(FolderListingTest, ShownNamesAreEscapedAndUnreadableBytesWrittenAsPercent) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"<b>&\"x\"", "&lt;b&gt;&amp;&quot;x&quot;"},
      {"100% sure #1?", "100% sure #1?"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC"},
      {"latin1 caf\xE9", "latin1 caf%E9"},
      {"cut \xE2\x82", "cut %E2%82"},
      {"overlong \xC0\xAF", "overlong %C0%AF"},
      {"surrogate \xED\xA0\x80", "surrogate %ED%A0%80"},
      {"\xFF<", "%FF&lt;"},
  };
  for (const auto& c : cases) {
    std::string shown;
    AppendShownName(shown, c.name);
    EXPECT_EQ(shown, c.shown) << c.name;
  }
}

TEST(FolderListingTest, SizesInBytesThenOneDecimalOf1024BasedUnits) {
  const struct {
    std::int64_t size;
    std::string text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048524, "1023.9 KB"},
      {1048575, "1.0 MB"},
      {5 * 1048576 + 104858, "5.1 MB"},
      {1073741824, "1.0 GB"},
      {int64_t{3} * 1099511627776, "3072.0 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.size), c.text) << c.size;
}

TEST(FolderListingTest, PageIsAPhoneSizedTableOfPlainLinks) {
  const std::vector<TListingEntry> entries{Folder("sub dir"), File("clip <1>.mp4", 1536)};
  // The title shows the percent-decoded path, and the page must load nothing from elsewhere: no
  // scripts, sources, URLs or imports.
  const std::string page = FolderListingPage("/films/caf%C3%A9/", false, entries, 0);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
  EXPECT_NE(page.find("<title>Index of /films/caf\xC3\xA9/</title>"), std::string::npos);
  EXPECT_NE(page.find("font:18px"), std::string::npos);
  EXPECT_NE(page.find("min-height:44px"), std::string::npos);
  for (const char* outside : {"<script", "src=", "http:", "https:", "url(", "@import"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  // Times are shown to the minute, and the parent row has an empty info cell.
  EXPECT_EQ(Rows(page),
            (std::vector<std::string>{
                "<td class=\"n\"><a href=\"../\">../</a></td><td class=\"i\"></td>",
                "<td class=\"n\"><a href=\"sub%20dir/\">sub dir/</a></td>"
                "<td class=\"i\">-<br>2025-12-31 23:59</td>",
                "<td class=\"n\"><a href=\"clip%20%3C1%3E.mp4\">clip &lt;1&gt;.mp4</a></td>"
                "<td class=\"i\">1.5 KB<br>2026-03-04 05:06</td>",
            }));
  // At the top there is no parent to go to.
  EXPECT_EQ(Rows(FolderListingPage("/", true, entries, 0)).size(), 2);
}

// Dot-leading and empty names are refused under both rules. The Windows rule also refuses device
// names, a trailing dot or space, a colon and bytes that are not valid UTF-8, while a backslash
// passes under both rules.
TEST(FolderListingTest, NamesThatAreNeverListed) {
  using platform::nrPosix;
  using platform::nrWindows;
  const struct {
    std::string name;
    bool posix;
    bool windows;
  } cases[] = {
      {"film.mp4", true, true},
      {".hidden", false, false},
      {".", false, false},
      {"", false, false},
      {"nul.txt", true, false},
      {"COM1", true, false},
      {"ends with dot.", true, false},
      {"ends blank ", true, false},
      {"a:b", true, false},
      {"back\\slash", true, true},
      {"caf\xE9", true, false},
      {"x.htm..", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MayBeListed(c.name, nrPosix), c.posix) << c.name;
    EXPECT_EQ(MayBeListed(c.name, nrWindows), c.windows) << c.name;
  }
}

}  // namespace
}  // namespace engine
