#include "app/MemoLines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace app {

namespace {

// Only the final paragraph separator: nothing typed or appended.
bool IsEmpty(const QTextDocument& document) {
  return document.characterCount() <= 1;
}

// CR LF and a lone CR become LF, which the document turns into a new block.
QString ToDisplayText(const std::string& bytes) {
  QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

int MemoLineCount(const QPlainTextEdit& memo) {
  const QTextDocument& document = *memo.document();
  return IsEmpty(document) ? 0 : document.blockCount();
}

void DeleteFirstMemoLine(QPlainTextEdit& memo) {
  QTextDocument& document = *memo.document();
  QTextCursor cursor(document.firstBlock());
  if (!cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor)) {
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  }
  cursor.removeSelectedText();
}

void AppendMemoLine(QPlainTextEdit& memo, const std::string& text) {
  QTextDocument& document = *memo.document();
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  if (!IsEmpty(document)) cursor.insertBlock();
  cursor.insertText(ToDisplayText(text));
  cursor.endEditBlock();
}

void ScrollMemoToCaret(QPlainTextEdit& memo) {
  // The caret moves along with text appended at its position, so it is usually there already.
  if (!memo.textCursor().atEnd()) memo.moveCursor(QTextCursor::End);
  memo.ensureCursorVisible();
}

std::vector<std::string> MemoLines(const QPlainTextEdit& memo) {
  std::vector<std::string> lines;
  if (IsEmpty(*memo.document())) return lines;
  for (QTextBlock block = memo.document()->firstBlock(); block.isValid(); block = block.next()) {
    lines.push_back(block.text().toLatin1().toStdString());
  }
  return lines;
}

}  // namespace app
