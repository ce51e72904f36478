#include "app/DisplayLines.h"

#include <algorithm>
#include <cstddef>

namespace app {

namespace {

// The number of lines a text makes on the display: one, and one more after every line break.
int LineCount(const std::string& bytes) {
  int count = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) {
      ++count;
    }
  }
  return count;
}

// The first line of each text in the whole sequence of held and appended lines (-1: the text
// makes none), the total, and how many of them the rule deletes from the front.
struct TLineCounts {
  std::vector<int> starts;
  int total = 0;
  int dropped = 0;
};

TLineCounts CountLines(int held, const std::vector<std::string>& texts, int limit) {
  TLineCounts counts;
  counts.total = held;
  counts.starts.reserve(texts.size());
  for (const std::string& text : texts) {
    // An empty text appended to an empty display leaves it empty.
    if (counts.total == 0 && text.empty()) {
      counts.starts.push_back(-1);
      continue;
    }
    counts.dropped += std::max(counts.total - counts.dropped - limit, 0);
    counts.starts.push_back(counts.total);
    counts.total += LineCount(text);
  }
  return counts;
}

}  // namespace

std::string ToDisplayText(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      text += bytes[i];
    } else if (i + 1 == bytes.size() || bytes[i + 1] != '\n') {
      text += '\n';
    }
  }
  return text;
}

TDisplayChange PlanDisplayChange(int held, const std::vector<std::string>& texts, int limit) {
  const TLineCounts counts = CountLines(held, texts, limit);
  TDisplayChange change;
  if (counts.total == held) return change;
  // Only the texts that keep a line are converted; the lines of the first of them that the rule
  // deletes again are cut off the front.
  std::string appended;
  int cutLines = 0;
  bool anyKept = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (counts.starts[i] < 0) continue;
    const int end = i + 1 < texts.size() ? counts.starts[i + 1] : counts.total;
    if (end <= counts.dropped) continue;
    if (!anyKept) {
      anyKept = true;
      cutLines = std::max(counts.dropped - counts.starts[i], 0);
      // A held line that stays comes before: the text starts a line of its own.
      if (counts.starts[i] > counts.dropped) appended += '\n';
    } else {
      appended += '\n';
    }
    appended += ToDisplayText(texts[i]);
  }
  std::size_t cut = 0;
  for (int i = 0; i < cutLines; ++i) cut = appended.find('\n', cut) + 1;
  change.deletedLines = std::min(counts.dropped, held);
  change.inserted = appended.substr(cut);
  return change;
}

}  // namespace app
