/*
 * Tests the steps that turn a request path into an opened file. BuildDocumentName joins the
 * document folder with the percent-decoded path under a POSIX or Windows separator rule, and
 * NormalizePath resolves dot segments as text. ResolveDocumentName normalizes the joined name and
 * returns it only if it lies strictly inside the folder, otherwise an empty string.
 * OpenPresentDocument opens only what passes those checks and is a readable regular file. The
 * PresenceTest fixture builds a real folder with a look-alike sibling, symlinks and a FIFO, so the
 * last step meets a real file system.
 */
#include "engine/DocumentName.h"

#include "tests/support/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

namespace engine {
namespace {

using namespace std::string_literals;

// BuildDocumentName decodes every escape, including %2F, %5C, %00 and %2e, and leaves refusing
// "..", NUL or separators to ResolveDocumentName. It never collapses a folder's trailing slash, so
// "/srv/www/" with "/" gives a doubled slash, and an empty path is treated like "/".
TEST(BuildDocumentName, JoinsFolderAndDecodedPath) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"/srv/www", "/", "/srv/www/index.html"},
      {"/srv/www/", "/", "/srv/www//index.html"},
      {"/srv/www", "a.htm", "/srv/www/a.htm"},
      {"/srv/www", "", "/srv/www/index.html"},
      {"/srv/www", "/sub/", "/srv/www/sub/index.html"},
      {"/srv/www", "/a%20b.htm", "/srv/www/a b.htm"},
      {"/srv/www", "/a%2Fb", "/srv/www/a/b"},
      {"/srv/www", "/sub%2F", "/srv/www/sub/"},
      {"/srv/www", "/a%5Cb", "/srv/www/a\\b"},
      {"/srv/www", "/a%00.htm", "/srv/www/a\0.htm"s},
      {"/srv/www", "/%2e%2e/etc", "/srv/www/../etc"},
      // The folder's own name is not decoded.
      {"/srv/100%41", "/x", "/srv/100%41/x"},
  };
  for (const auto& [docDir, path, expected] : cases) {
    // The default document is added only when the path as sent ends in "/" or is empty: "/sub/"
    // gains index.html, while "/sub%2F", which decodes to a trailing slash, does not.
    EXPECT_EQ(BuildDocumentName(docDir, path, "index.html", platform::nrPosix), expected)
        << docDir << " " << path;
  }
}

// Under the Windows rule, both written and decoded slashes and backslashes come out as
// backslashes, and a path without a leading slash ("a.htm") still gets one separator.
TEST(BuildDocumentName, WritesBackslashesUnderTheWindowsRule) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {R"(c:\wwwroot)", "/", R"(c:\wwwroot\index.html)"},
      // A folder ending in its separator doubles it before the default document.
      {R"(c:\wwwroot\)", "/", R"(c:\wwwroot\\index.html)"},
      {R"(c:\w)", "a.htm", R"(c:\w\a.htm)"},
      {R"(c:\w)", "/sub/b%2Fc", R"(c:\w\sub\b\c)"},
      {R"(c:\w)", "/a%5Cb", R"(c:\w\a\b)"},
  };
  for (const auto& [docDir, path, expected] : cases) {
    EXPECT_EQ(BuildDocumentName(docDir, path, "index.html", platform::nrWindows), expected)
        << docDir << " " << path;
  }
}

// Empty and "." segments vanish, and ".." removes the segment before it or is dropped at the root
// ("/../x" gives "/x"). A relative name keeps a ".." it cannot resolve ("a/../../b" gives "../b")
// and becomes "." when nothing is left. Backslashes are not separators here, and "..." is an
// ordinary name.
TEST(NormalizePath, ResolvesDotSegmentsLexically) {
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b/../c", "/a/c"},
      {"/a/./b//c/", "/a/b/c"},
      {"/../x", "/x"},
      {"/", "/"},
      {"//", "/"},
      {"/a/..", "/"},
      {"/a/b/...", "/a/b/..."},
      {"/a\\..\\b", "/a\\..\\b"},
      {"a/../../b", "../b"},
      {"", "."},
      {"a/..", "."},
      {"./a/", "a"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(NormalizePath(name), expected) << name;
}

// The folder itself is refused, and so is the sibling "/srv/www2", so containment is judged on
// whole segments, not a text prefix. A name ending in "/", "." or ".." is refused even where
// normalizing would land inside, as is a NUL in either argument. With the root "/" as folder, any
// absolute name is accepted.
TEST(ResolveDocumentName, RequiresTheNameInsideTheFolder) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"/srv/www", "/srv/www/a", "/srv/www/a"},
      {"/srv/www/", "/srv/www//a/../b", "/srv/www/b"},
      {"/srv/./www", "/srv/www/a", "/srv/www/a"},
      {"/srv/www", "/srv/www2/x", ""},
      {"/srv/www", "/srv/www", ""},
      {"/srv/www", "/srv/www/..", ""},
      {"/srv/www", "/srv/www/../www2/x", ""},
      {"/srv/www", "/srv/www/../../etc/passwd", ""},
      {"/", "/etc/passwd", "/etc/passwd"},
      {"/srv/www", "/srv/www/a/", ""},
      {"/srv/www", "/srv/www/a/.", ""},
      {"/srv/www", "/srv/www/a/..", ""},
      {"/srv/www", "/srv/www/a/.b", "/srv/www/a/.b"},
      {"/srv/www", "/srv/www/a\0b"s, ""},
      {"/srv/www\0"s, "/srv/www/a", ""},
  };
  for (const auto& [docDir, document, expected] : cases)
    EXPECT_EQ(ResolveDocumentName(docDir, document), expected) << docDir << " " << document;
}

TEST(ResolveDocumentName, RelativeNamesCountFromTheCurrentFolder) {
  std::string current = std::filesystem::current_path().string();
  // Both arguments are relative, so the expected value is built from current_path the same way the
  // function must build it.
  EXPECT_EQ(ResolveDocumentName("www", "www/a"), NormalizePath(current + "/www/a"));
  EXPECT_EQ(ResolveDocumentName("www", "www/../a"), "");
}

// The Windows rule looks at what follows the folder only, so a folder of any name may hold
// the documents; under the POSIX rule a backslash, a colon or a device name is an ordinary name.
TEST(ResolveDocumentName, FollowsTheNameRuleItIsGiven) {
  // Each case gives the expected result under both rules, and an empty string means refused.
  struct Case {
    std::string docDir, document, posix, windows;
  } cases[] = {
      {"/srv/www", "/srv/www/sub/a.htm", "/srv/www/sub/a.htm", R"(\srv\www\sub\a.htm)"},
      {"/srv/www/", "/srv/www//index.htm", "/srv/www/index.htm", R"(\srv\www\index.htm)"},
      {"/srv/con", "/srv/con/a.htm", "/srv/con/a.htm", R"(\srv\con\a.htm)"},
      {"/srv/www", "/srv/www/CON", "/srv/www/CON", ""},
      {"/srv/www", "/srv/www/nul.txt", "/srv/www/nul.txt", ""},
      {"/srv/www", "/srv/www/a:b", "/srv/www/a:b", ""},
      {"/srv/www", "/srv/www/index.htm::$DATA", "/srv/www/index.htm::$DATA", ""},
      {"/srv/www", "/srv/www/a.htm.", "/srv/www/a.htm.", ""},
      {"/srv/www", "/srv/www/a\\..\\..\\x", "/srv/www/a\\..\\..\\x", ""},
      {"/srv/www", "/srv/www/\\server\\x", "/srv/www/\\server\\x", ""},
      {"/srv/www", "/srv/www/../x", "", ""},
      {"/srv/www", "/srv/x/a.htm", "", ""},
      // Windows names: a drive, either separator, and a folder ending in its separator.
      {R"(c:\www\)", R"(c:\www\sub/a.htm)", "", R"(c:\www\sub\a.htm)"},
      {R"(c:\www)", R"(c:\www\sub\..\a.htm)", "", R"(c:\www\a.htm)"},
      {R"(c:\www\)", R"(c:\www\..\x)", "", ""},
      {R"(c:\www)", R"(d:\www\a.htm)", "", ""},
      {R"(c:\)", R"(c:\a.htm)", "", R"(c:\a.htm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    // Drive-letter folders such as "c:\www" are not absolute POSIX names, so the POSIX rule is
    // checked only for folders beginning with '/'.
    if (c.docDir.starts_with('/')) {
      EXPECT_EQ(ResolveDocumentName(c.docDir, c.document, platform::nrPosix), c.posix);
    }
    // Under the Windows rule the result uses backslashes. Device names, colons, a trailing dot and
    // backslash-separated ".." are refused after the folder, while a folder named "/srv/con" is
    // accepted.
    EXPECT_EQ(ResolveDocumentName(c.docDir, c.document, platform::nrWindows), c.windows);
  }
}

// This is the user and group id the child process in FileWithoutReadPermissionIsNot switches to
// when it starts as root.
constexpr uid_t kNobody = 65534;

// The status OpenPresentDocument fills is thrown away; only whether a handle came back matters.
bool Opens(std::string_view docDir, std::string_view document) {
  platform::TFileStatus status;
  return OpenPresentDocument(docDir, document, status) != nullptr;
}

// A document folder "www" with a sibling "www2" and a file beside both.
class PresenceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The sibling "www2" shares the folder's name as a prefix, so an escape into it tests
    // segment-wise containment.
    std::filesystem::create_directories(folder_.Path() / "www" / "sub");
    std::filesystem::create_directories(folder_.Path() / "www2");
    folder_.WriteFile("www/index.html", "<p>home</p>");
    folder_.WriteFile("www/sub/page.htm", "page");
    folder_.WriteFile("www2/secret.txt", "secret");
    folder_.WriteFile("outside.txt", "outside");
    // link.htm points to a file inside the folder, while dangling.htm points to a missing target.
    std::filesystem::create_symlink("index.html", folder_.Path() / "www" / "link.htm");
    std::filesystem::create_symlink("nowhere", folder_.Path() / "www" / "dangling.htm");
    // The FIFO must exist for the test that expects "/fifo" not to be present, so SetUp stops here
    // if mkfifo fails.
    ASSERT_EQ(::mkfifo((folder_.Path() / "www" / "fifo").c_str(), 0644), 0);
    docDir_ = (folder_.Path() / "www").string();
  }

  // Runs the whole chain, from decoding the path to opening the file, with BuildDocumentName's
  // default name rule.
  bool IsPresent(const std::string& path) const {
    return Opens(docDir_, BuildDocumentName(docDir_, path, "index.html"));
  }

  testing_support::TempFolder folder_;
  std::string docDir_;
};

TEST_F(PresenceTest, RegularFilesInsideTheFolderArePresent) {
  // "/" reaches index.html through the default document, "sub/page.htm" lacks a leading slash,
  // "%2F" decodes to a separator, and "/link.htm" is a symlink followed to a file inside.
  for (const char* path : {"/", "/index.html", "sub/page.htm", "/sub/../index.html",
                           "/sub//page.htm", "/sub%2Fpage.htm", "/link.htm"})
    EXPECT_TRUE(IsPresent(path)) << path;
}

TEST_F(PresenceTest, FoldersMissingNamesAndOtherEntriesAreNot) {
  for (const char* path :
       {"/sub", "/sub/", "/missing.htm", "/dangling.htm", "/fifo", "/index.html%00.txt",
        "/index.html/", "/index.html%2F", "/index.html%2f%2E", "/sub/page.htm%2F"})
    EXPECT_FALSE(IsPresent(path)) << path;
}

// Linux has no device names in every folder and no streams: these are ordinary files here.
TEST_F(PresenceTest, NamesWithAMeaningOnWindowsAreOrdinaryFiles) {
  for (const char* name : {"CON", "nul.txt", "a:b", "COM1.log", "a.htm."}) {
    // Each file is created before it is requested, because the fixture does not hold these names.
    folder_.WriteFile("www/"s + name, "x");
    EXPECT_TRUE(IsPresent("/"s + name)) << name;
  }
  // "%3A" decodes to ':', so this reaches the "a:b" file written in the loop.
  EXPECT_TRUE(IsPresent("/a%3Ab"));
}

TEST_F(PresenceTest, NamesLeadingOutOfTheFolderAreNot) {
  // These are written and encoded ".." escapes into the parent folder and into the sibling www2.
  for (const char* path :
       {"/../outside.txt", "/%2e%2e/outside.txt", "/%2E%2E%2Foutside.txt",
        "/sub/%2F..%2F..%2Foutside.txt", "/../www2/secret.txt", "/%2e%2e/www2/secret.txt"})
    EXPECT_FALSE(IsPresent(path)) << path;
}

TEST_F(PresenceTest, RelativeFolderCountsFromTheCurrentFolder) {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.Path());
  bool present = Opens("www", BuildDocumentName("www", "/index.html", "index.html"));
  bool escaped = Opens("www", BuildDocumentName("www", "/../outside.txt", ""));
  // The working folder is restored before any expectation, so later tests in the process see the
  // original one.
  std::filesystem::current_path(previous);
  EXPECT_TRUE(present);
  EXPECT_FALSE(escaped);
}

TEST_F(PresenceTest, FileWithoutReadPermissionIsNot) {
  using std::filesystem::perms;
  // The user named by kNobody gets only search permission on the temporary folder, enough to reach
  // www; index.html then becomes unreadable to every user.
  std::filesystem::permissions(folder_.Path(), perms::owner_all | perms::others_exec);
  // Inside the child, exit code 2 means the switch of group and user failed, with the group
  // switched first because an unprivileged user cannot change it. Code 0 means the readable page
  // is present and the unreadable one is not.
  std::filesystem::permissions(folder_.Path() / "www" / "index.html", perms::none);
  // Root reads every file, so the test looks from an unprivileged user, in a child process.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(2);
        std::_Exit(IsPresent("/sub/page.htm") && !IsPresent("/index.html") ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace engine
