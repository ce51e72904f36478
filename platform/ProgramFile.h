// The running program file and the names of the files kept beside it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The full path of the running program file. Throws EInOutError when the system does not tell.
// On Windows the path is UTF-8, whatever letters it holds; a name with a surrogate half
// without its pair makes it fail rather than name another file.
std::string ProgramFilePath();

// The folder part of a path, up to and including its last separator ("" when it has none).
std::string FolderOf(std::string_view path);

// The settings file beside the program: its folder, then its file name with the ASCII letters
// lower-cased and the extension replaced by "ini" (".ini" added when the name has none).
// "/opt/Server.EXE" gives "/opt/server.ini"; "/opt/taliven" gives "/opt/taliven.ini".
std::string SettingsFilePath(std::string_view programPath);

// The log file beside the program: its path with the extension replaced by "log" (".log" added
// when the name has none), the case kept. "/opt/Server.EXE" gives "/opt/Server.log".
std::string LogFilePath(std::string_view programPath);

}  // namespace platform
