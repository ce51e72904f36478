// The program's own picture.
#pragma once

#include <QIcon>

namespace app {

// The picture in every size drawn for it: 16 by 16 for the notification area, larger ones for
// high-density screens and for the window's title and task-bar button.
QIcon ProgramIcon();

}  // namespace app
