// The line operations of the activity display on a plain-text control: one text block per line.
// An empty control holds no line.
#pragma once

#include <QPlainTextEdit>

#include <string>
#include <vector>

namespace app {

// Number of lines the control holds.
int MemoLineCount(const QPlainTextEdit& memo);

// Deletes the first line; an empty control stays empty.
void DeleteFirstMemoLine(QPlainTextEdit& memo);

// Appends text as the last line; every CR LF, CR or LF in it starts a further line. The bytes
// are shown one character each, so that nothing is converted.
void AppendMemoLine(QPlainTextEdit& memo, const std::string& text);

// Moves the caret after the last line and scrolls it into view.
void ScrollMemoToCaret(QPlainTextEdit& memo);

// The lines as byte strings.
std::vector<std::string> MemoLines(const QPlainTextEdit& memo);

}  // namespace app
