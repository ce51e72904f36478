#include "app/MemoLines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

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

void AppendMemoLine(QPlainTextEdit& memo, const std::string& text) {
  QTextDocument& document = *memo.document();
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  if (!IsEmpty(document)) cursor.insertBlock();
  cursor.insertText(ToDisplayText(text));
  cursor.endEditBlock();
}

void AppendMemoLinesWithLimit(QPlainTextEdit& memo, const std::vector<std::string>& texts,
                              int limit) {
  QTextDocument& document = *memo.document();
  // Follow the rule line by line on counts alone: how many lines the texts make, and how many
  // of the lines held and appended the rule deletes from the front.
  const int held = MemoLineCount(memo);
  qsizetype total = held;
  qsizetype dropped = 0;
  QString appended;
  for (const std::string& text : texts) {
    const QString lines = ToDisplayText(text);
    // An empty text appended to an empty control leaves it empty, as AppendMemoLine does.
    if (total == 0 && lines.isEmpty()) continue;
    dropped += std::max<qsizetype>(total - dropped - limit, 0);
    if (total > 0) appended += QLatin1Char('\n');
    appended += lines;
    total += lines.count(QLatin1Char('\n')) + 1;
  }
  if (total == held) return;

  const qsizetype deleted = std::min(dropped, static_cast<qsizetype>(held));
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  if (deleted > 0) {
    if (deleted == held) {
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
      cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                          static_cast<int>(deleted));
    }
    cursor.removeSelectedText();
  }
  // Appended lines that the rule deletes again are cut off the front of the text, and so is
  // the separator when no held line is left to follow.
  qsizetype cut = held > 0 && deleted == held ? 1 : 0;
  for (qsizetype i = held; i < dropped; ++i) cut = appended.indexOf(QLatin1Char('\n'), cut) + 1;
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(appended.mid(cut));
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
