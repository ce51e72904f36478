// The activity display as showing each text on its own would leave it: the model that every
// toolkit's display, which takes a burst of texts in one change, is checked against.
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace app {

// Before each text, the oldest lines beyond 200 go; an empty text on an empty display adds
// nothing; CR LF, CR and LF each start a further line.
inline std::vector<std::string> LineByLine(std::vector<std::string> shown,
                                           const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    while (shown.size() > 200) shown.erase(shown.begin());
    if (shown.empty() && text.empty()) continue;
    const std::string unified = std::regex_replace(text, std::regex("\r\n?"), "\n");
    std::size_t start = 0;
    for (std::size_t end; (end = unified.find('\n', start)) != std::string::npos; start = end + 1) {
      shown.push_back(unified.substr(start, end - start));
    }
    shown.push_back(unified.substr(start));
  }
  return shown;
}

// The next text of a test burst: now and then one of several lines, an empty one or one ending
// in a line break.
inline std::string BurstText(int serial) {
  return serial % 17 == 0   ? "a" + std::to_string(serial) + "\r\nb\rc"
         : serial % 23 == 0 ? ""
         : serial % 29 == 0 ? "end\n"
                            : "line " + std::to_string(serial);
}

// The burst sizes that take the display across its limit in every way.
inline const std::vector<int> kTestBursts{1, 3, 150, 60, 250, 199, 2, 500};

}  // namespace app
