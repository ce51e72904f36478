// The line operations of the Qt activity display on its plain-text control: one text block per
// line. An empty control holds no line.
#pragma once

#include <QPlainTextEdit>

#include <string>
#include <vector>

namespace app {

// Number of lines the control holds.
int LineCount(const QPlainTextEdit& memo);

// Appends text as the last line; every CR LF, CR or LF in it starts a further line. The bytes
// are shown one character each, so that nothing is converted.
void AppendLine(QPlainTextEdit& memo, const std::string& text);

// The same as, for each text in turn, deleting the first line while more than `limit` lines are
// held and then appending the text with AppendLine; but the control is changed only twice
// (one deletion, one insertion), and lines that would be deleted again are never inserted.
void AppendLinesWithLimit(QPlainTextEdit& memo, const std::vector<std::string>& texts, int limit);

// Moves the caret after the last line and scrolls it into view.
void ScrollToCaret(QPlainTextEdit& memo);

// The lines as byte strings.
std::vector<std::string> TextLines(const QPlainTextEdit& memo);

}  // namespace app
