// Whether a name reaches a given file on a file system that ignores letter case and trims the
// end of a name (FAT, exFAT and NTFS disks, network shares), without asking the file system.
// A pure rule over bytes, the same on every target.
#pragma once

#include <string_view>

#include "platform/NameRule.h"

namespace engine {

// True when `name` spells the entry `entry` of the same folder: the folder parts (up to the last
// separator) are equal, and the final names are equal once their ASCII letters are folded and
// the dots and blanks at their end dropped ("TALIVEN.INI. " spells "taliven.ini"). Under the
// POSIX rule the folder parts are compared byte for byte, so another folder's file of that name
// is not the entry; under the Windows rule "/" and "\" are alike and ASCII case is folded there
// too. Both names are to be absolute and normalised, as a resolved document name is. A
// case-sensitive disk holds other files under such names, which this rule refuses with them.
bool IsSpellingOf(std::string_view name, std::string_view entry, platform::TNameRule rule);

}  // namespace engine
