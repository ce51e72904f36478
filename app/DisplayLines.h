// The line arithmetic of the activity display, shared by the toolkits' text controls: what a
// batch of texts changes on a display that keeps at most a given number of lines.
#pragma once

#include <string>
#include <vector>

namespace app {

// The bytes with CR LF and a lone CR made LF, the one line break of the display's text.
std::string ToDisplayText(const std::string& bytes);

// What appending texts changes: the same as, for each text in turn, deleting the first line
// while more than `limit` lines are held and then appending the text as a new last line (every
// CR LF, CR or LF in it starting a further line); but as one deletion and one insertion, with
// the lines that would be deleted again never inserted.
struct TDisplayChange {
  int deletedLines = 0;  // from the front; all of them when it equals the lines held
  std::string inserted;  // at the end, lines separated by LF; "" when nothing changes
};

// held: the lines the display holds now (an empty display holds none).
TDisplayChange PlanDisplayChange(int held, const std::vector<std::string>& texts, int limit);

}  // namespace app
