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

// The number of lines a text makes on the display: one, and one more after every line break.
qsizetype LineCount(const std::string& bytes) {
  qsizetype count = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) {
      ++count;
    }
  }
  return count;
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
  // Follow the rule line by line on counts alone: how many lines each text makes, and how many
  // of the lines held and appended the rule deletes from the front.
  const qsizetype held = MemoLineCount(memo);
  qsizetype total = held;
  qsizetype dropped = 0;
  std::vector<qsizetype> starts;  // each text's first line in the whole sequence; -1: none
  starts.reserve(texts.size());
  for (const std::string& text : texts) {
    // An empty text appended to an empty control leaves it empty, as AppendMemoLine does.
    if (total == 0 && text.empty()) {
      starts.push_back(-1);
      continue;
    }
    dropped += std::max<qsizetype>(total - dropped - limit, 0);
    starts.push_back(total);
    total += LineCount(text);
  }
  if (total == held) return;

  // Only the texts that keep a line are converted; the lines of the first of them that the rule
  // deletes again are cut off the front.
  QString appended;
  qsizetype cut_lines = 0;
  bool any_kept = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (starts[i] < 0) continue;
    const qsizetype end = i + 1 < texts.size() ? starts[i + 1] : total;
    if (end <= dropped) continue;
    if (!any_kept) {
      any_kept = true;
      cut_lines = std::max<qsizetype>(dropped - starts[i], 0);
      // A held line that stays comes before: the text starts a line of its own.
      if (starts[i] > dropped) appended += QLatin1Char('\n');
    } else {
      appended += QLatin1Char('\n');
    }
    appended += ToDisplayText(texts[i]);
  }
  qsizetype cut = 0;
  for (qsizetype i = 0; i < cut_lines; ++i) cut = appended.indexOf(QLatin1Char('\n'), cut) + 1;

  const qsizetype deleted = std::min(dropped, held);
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
