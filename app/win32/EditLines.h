// The line operations of the activity display on a multi-line EDIT control, whose lines are
// separated by CR LF. An empty control holds no line.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace app {

// Number of lines the control holds.
int EditLineCount(HWND edit);

// Appends text as the last line; every CR LF, CR or LF in it starts a further line.
void AppendEditLine(HWND edit, const std::string& text);

// Appends the texts by the display's line rule (PlanDisplayChange): one deletion at the front,
// one insertion at the end.
void AppendEditLinesWithLimit(HWND edit, const std::vector<std::string>& texts, int limit);

// Moves the caret after the last line and scrolls it into view.
void ScrollEditToCaret(HWND edit);

}  // namespace app
