/*
 * Tests IsSafeWindowsName on names that are accepted and names that have a meaning under Windows.
 * Names pass with either separator as long as they stay inside the folder, while it refuses
 * leading "..", drive letters and colons, UNC and device prefixes, trailing dots or blanks in any
 * segment, reserved device names in any segment with or without an extension, bytes that are not
 * valid UTF-8, and names that end in a separator or a dot segment.
 */
#include "engine/WindowsName.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace engine {
namespace {

using namespace std::string_literals;

TEST(IsSafeWindowsName, AllowsOrdinaryNamesWithEitherSeparator) {
  // A ".." that goes back up after going into a folder is allowed. Device names are refused only
  // as the whole name before the first dot, so longer or shorter names such as CONSOLE, com10, COM
  // or NULL pass, and so do doubled separators and a name without a leading slash.
  for (const char* name : {"/index.htm",
                           "/sub/page.htm",
                           "/sub\\page.htm",
                           "/sub/../index.htm",
                           "/./a.htm",
                           "/sub//page.htm",
                           "/.hidden",
                           "/a b.htm",
                           "/a.b.c",
                           "/CONSOLE.htm",
                           "/com10.txt",
                           "/lpt.txt",
                           "/COM.txt",
                           "/NULL",
                           "/auxiliary/x",
                           "/con-tents.htm",
                           "/x/con_y",
                           "/\xC3\xA9t\xC3\xA9.htm",
                           "/a..b",
                           "/..a",
                           "/COM\xC2\xB4.txt",
                           "/\xE6\x97\xA5\xE6\x9C\xAC/\xC5\x81\xC3\xB3\x64\xC5\xBA.txt",
                           "/\xF0\x9F\x93\xB7.jpg",
                           "relative/name"}) {
    // Each name is checked on its own and printed when it fails.
    EXPECT_TRUE(IsSafeWindowsName(name)) << name;
  }
}

TEST(IsSafeWindowsName, RefusesNamesWithAWindowsMeaning) {
  // Each name comes with the reason it must be refused, which is printed along with it. The "after
  // the added separator" cases show a name starting "/\" is refused as a UNC path too, as are
  // names that only a Windows reading of the backslash would make leave the folder.
  const std::pair<std::string, const char*> cases[] = {
      {"/../secret.txt", "leads out"},
      {"/..\\secret.txt", "leads out through a backslash"},
      {"\\..\\..\\windows\\win.ini", "leads out, backslashes only"},
      {"/sub/../../secret.txt", "leads out after going in"},
      {"/sub\\..\\..\\x", "leads out, mixed separators"},
      {"/C:/Windows/win.ini", "drive letter"},
      {"/c:", "bare drive"},
      {"/index.htm::$DATA", "default data stream"},
      {"/index.htm:secret", "named stream"},
      {"/a:b", "colon inside a name"},
      {"//server/share/x", "UNC"},
      {"/\\server\\share\\x", "UNC after the added separator"},
      {"\\\\?\\C:\\x", "long-name prefix"},
      {"/\\?\\UNC\\server\\x", "long-name UNC"},
      {"/\\.\\PhysicalDrive0", "device namespace"},
      {"/index.htm.", "trailing dot"},
      {"/index.htm ", "trailing blank"},
      {"/index.htm. . ", "trailing dots and blanks"},
      {"/sub./index.htm", "trailing dot in a folder"},
      {"/sub /index.htm", "trailing blank in a folder"},
      {"/...", "three dots"},
      {"/.. /x", "dot-dot with a blank"},
      {"/CON", "console"},
      {"/con.htm", "console with an extension"},
      {"/Con.tar.gz", "console with two extensions"},
      {"/CON .txt", "console, blank before the extension"},
      {"/sub/nul", "null device in the last segment"},
      {"/nul.txt/x", "null device in a folder segment"},
      {"/PRN.htm", "printer"},
      {"/aux", "auxiliary"},
      {"/COM1", "first serial port"},
      {"/com9.log", "last serial port"},
      {"/COM0.txt", "serial port zero"},
      {"/LPT1.txt", "first parallel port"},
      {"/lpt9", "last parallel port"},
      {"/conin$", "console input"},
      {"/CONOUT$.txt", "console output"},
      {"/COM\xB9", "not UTF-8: serial port, superscript one in Latin-1"},
      {"/lpt\xB2.txt", "not UTF-8: parallel port, superscript two in Latin-1"},
      {"/caf\xE9.txt", "not UTF-8: Latin-1"},
      {"/\xC0\xAE\xC0\xAE/secret.txt", "not UTF-8: overlong dots"},
      {"/sub\xC0\xAFx", "not UTF-8: overlong slash"},
      {"/\xED\xA0\x80.txt", "not UTF-8: a surrogate"},
      {"/\xE6\x97.txt", "not UTF-8: a cut sequence"},
      {"/COM\xC2\xB3", "serial port, superscript three in UTF-8"},
      {"/LPT\xC2\xB9.htm", "parallel port, superscript one in UTF-8"},
      {"/sub/", "ends in a separator"},
      {"/sub\\", "ends in a backslash"},
      {"/sub/.", "ends in a dot segment"},
      {"/sub/..", "ends in a dot-dot segment"},
      {"", "empty"},
      {"/", "the folder itself"},
  };
  // Every case must be refused, and the reason and the name are printed for any that passes.
  for (const auto& [name, why] : cases)
    EXPECT_FALSE(IsSafeWindowsName(name)) << why << ": " << name;
}

}  // namespace
}  // namespace engine
