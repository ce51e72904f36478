#include "app/win32/EditLines.h"

#include "app/DisplayLines.h"

namespace app {

namespace {

int TextLength(HWND edit) {
  return GetWindowTextLengthA(edit);
}

// The control's own line break for every LF of display text.
std::string ToEditText(const std::string& displayText) {
  std::string text;
  text.reserve(displayText.size() + displayText.size() / 32);
  for (const char c : displayText) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// Replaces the characters from start to end with text, leaving nothing for undo.
void Replace(HWND edit, int start, int end, const std::string& text) {
  SendMessageA(edit, EM_SETSEL, start, end);
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

int EditLineCount(HWND edit) {
  if (TextLength(edit) == 0) return 0;
  return static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
}

void AppendEditLine(HWND edit, const std::string& text) {
  const int length = TextLength(edit);
  const std::string line = ToEditText(ToDisplayText(text));
  Replace(edit, length, length, length == 0 ? line : "\r\n" + line);
}

void AppendEditLinesWithLimit(HWND edit, const std::vector<std::string>& texts, int limit) {
  const int held = EditLineCount(edit);
  const TDisplayChange change = PlanDisplayChange(held, texts, limit);
  if (change.deletedLines > 0) {
    // The whole text, or up to the first kept line's start (its CR LF before it goes too).
    const int end =
        change.deletedLines == held
            ? TextLength(edit)
            : static_cast<int>(SendMessageA(edit, EM_LINEINDEX, change.deletedLines, 0));
    Replace(edit, 0, end, "");
  }
  if (change.inserted.empty()) return;
  const int length = TextLength(edit);
  Replace(edit, length, length, ToEditText(change.inserted));
}

void ScrollEditToCaret(HWND edit) {
  const int length = TextLength(edit);
  SendMessageA(edit, EM_SETSEL, length, length);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

}  // namespace app
