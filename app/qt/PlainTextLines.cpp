/*
 * Works on the control's document through text cursors, one block per line, and counts an empty
 * document as holding no lines. Each change is made inside one edit block. AppendLinesWithLimit
 * leaves the counting to PlanDisplayChange and only applies the deletion and insertion it plans.
 */
#include "app/qt/PlainTextLines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/DisplayLines.h"
#include "app/qt/ByteText.h"

namespace app {

namespace {

// Only the final paragraph separator: nothing typed or appended.
bool IsEmpty(const QTextDocument& document) {
  // characterCount includes the final paragraph separator, so a document without text counts 1.
  return document.characterCount() <= 1;
}

}  // namespace

int LineCount(const QPlainTextEdit& memo) {
  const QTextDocument& document = *memo.document();
  // An empty document still holds one block, which is not a line.
  return IsEmpty(document) ? 0 : document.blockCount();
}

void AppendLine(QPlainTextEdit& memo, const std::string& text) {
  QTextDocument& document = *memo.document();
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  // The first line goes into the existing empty block; each later one starts a new block after the
  // last.
  if (!IsEmpty(document)) cursor.insertBlock();
  cursor.insertText(BytesAsText(ToDisplayText(text)));
  cursor.endEditBlock();
}

void AppendLinesWithLimit(QPlainTextEdit& memo, const std::vector<std::string>& texts, int limit) {
  const TDisplayChange change = PlanDisplayChange(LineCount(memo), texts, limit);
  if (change.deletedLines == 0 && change.inserted.empty()) return;
  QTextCursor cursor(memo.document());
  cursor.beginEditBlock();
  if (change.deletedLines > 0) {
    // When every line goes, there is no block after the last to move to, so the selection runs to
    // the end instead.
    if (change.deletedLines == LineCount(memo)) {
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
      cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, change.deletedLines);
    }
    cursor.removeSelectedText();
  }
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(BytesAsText(change.inserted));
  cursor.endEditBlock();
}

void ScrollToCaret(QPlainTextEdit& memo) {
  // The caret moves along with text appended at its position, so it is usually there already.
  if (!memo.textCursor().atEnd()) memo.moveCursor(QTextCursor::End);
  memo.ensureCursorVisible();
}

std::vector<std::string> TextLines(const QPlainTextEdit& memo) {
  std::vector<std::string> lines;
  // An empty control gives no lines, not one empty string.
  if (IsEmpty(*memo.document())) return lines;
  for (QTextBlock block = memo.document()->firstBlock(); block.isValid(); block = block.next()) {
    lines.push_back(TextAsBytes(block.text()));
  }
  return lines;
}

}  // namespace app
