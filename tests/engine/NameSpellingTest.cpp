/*
 * Checks IsSpellingOf, which tells whether a requested name spells an existing entry. Under
 * nrPosix, case is folded and trailing dots and spaces are trimmed from the final name only. The
 * folder must match byte for byte and use only the forward slash. Under nrWindows, the folder is
 * compared ignoring case, with either separator, but it must still be the same folder and drive.
 * Near misses are never accepted: a missing or extra character, a leading space or dot, or a
 * suffix.
 */
#include "engine/NameSpelling.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using platform::nrPosix;
using platform::nrWindows;

// One row: the requested name, the entry on disk, the rule to apply, and whether the name should
// count as a spelling of the entry.
struct SpellingCase {
  const char* name;
  const char* entry;
  platform::TNameRule rule;
  bool spells;
};

TEST(IsSpellingOf, FoldsCaseAndTrimsTheEndOfTheFinalNameOnlyInTheSameFolder) {
  const SpellingCase cases[] = {
      {"/mnt/stick/taliven.ini", "/mnt/stick/taliven.ini", nrPosix, true},
      {"/mnt/stick/TALIVEN.INI", "/mnt/stick/taliven.ini", nrPosix, true},
      {"/mnt/stick/cgifrm1.TXT", "/mnt/stick/CgiFrm1.txt", nrPosix, true},
      {"/mnt/stick/Taliven.", "/mnt/stick/taliven", nrPosix, true},
      {"/mnt/stick/taliven.log ", "/mnt/stick/taliven.log", nrPosix, true},
      {"/mnt/stick/taliven.ini. .. ", "/mnt/stick/taliven.ini", nrPosix, true},
      {"/taliven.ini", "/taliven.ini", nrPosix, true},
      // Another folder's file of that name, or another folder spelt otherwise on a POSIX disk.
      {"/mnt/stick/sub/taliven.ini", "/mnt/stick/taliven.ini", nrPosix, false},
      {"/mnt/taliven.ini", "/mnt/stick/taliven.ini", nrPosix, false},
      {"/mnt/Stick/taliven.ini", "/mnt/stick/taliven.ini", nrPosix, false},
      {"/mnt/stick\\taliven.ini", "/mnt/stick/taliven.ini", nrPosix, false},
      // Other names, however alike.
      {"/mnt/stick/taliven.in", "/mnt/stick/taliven.ini", nrPosix, false},
      {"/mnt/stick/taliven.ini~", "/mnt/stick/taliven.ini", nrPosix, false},
      {"/mnt/stick/taliven.ini.bak", "/mnt/stick/taliven.ini", nrPosix, false},
      {"/mnt/stick/ taliven.ini", "/mnt/stick/taliven.ini", nrPosix, false},
      {"/mnt/stick/.taliven.ini", "/mnt/stick/taliven.ini", nrPosix, false},
      {"/mnt/stick/taliven", "/mnt/stick/taliven.ini", nrPosix, false},
      {"/mnt/stick/tal\xC4\xB1ven.ini", "/mnt/stick/taliven.ini", nrPosix, false},
      {"/mnt/stick/...", "/mnt/stick/.", nrPosix, false},
      // Windows: the folder too is compared ignoring case, with either separator.
      {"c:/TOOLS/TALIVEN.EXE", "C:\\Tools\\taliven.exe", nrWindows, true},
      {"C:\\Tools\\taliven.ini. ", "C:\\Tools\\taliven.ini", nrWindows, true},
      {"C:\\Tools\\sub\\taliven.ini", "C:\\Tools\\taliven.ini", nrWindows, false},
      {"C:\\Tools2\\taliven.ini", "C:\\Tools\\taliven.ini", nrWindows, false},
      {"D:\\Tools\\taliven.ini", "C:\\Tools\\taliven.ini", nrWindows, false},
      {"C:\\Tools\\taliven.ini", "C:\\Tools\\CgiFrm1.txt", nrWindows, false},
  };
  // The failure message shows both names and the rule, so a failing row can be found without an
  // index.
  for (const SpellingCase& c : cases) {
    EXPECT_EQ(IsSpellingOf(c.name, c.entry, c.rule), c.spells)
        << c.name << " / " << c.entry << (c.rule == nrWindows ? " (Windows)" : " (POSIX)");
  }
}

}  // namespace
}  // namespace engine
