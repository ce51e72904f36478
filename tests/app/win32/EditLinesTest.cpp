// The activity display's line rule on a real multi-line EDIT control, run under wine: each
// burst leaves the lines that showing each text on its own would have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/DisplayModel.h"

#include <windows.h>

#include "app/win32/EditLines.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;

class EditLinesTest : public ::testing::Test {
 protected:
  EditLinesTest() {
    // The styles of the window's display, in a hidden window of its own.
    edit = CreateWindowExA(0, "EDIT", "",
                           WS_POPUP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                               ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                           0, 0, 400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
  }
  ~EditLinesTest() override { DestroyWindow(edit); }

  // The control's lines, split at its CR LF line breaks.
  Lines Held() const {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(edit, text.data(), text.size())));
    Lines lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
  }

  HWND edit = nullptr;
};

TEST_F(EditLinesTest, ShowsABurstAsLineByLineWouldHave) {
  ASSERT_NE(edit, nullptr);
  int serial = 0;
  for (int burst : kTestBursts) {
    const Lines before = Held();
    Lines texts;
    for (int i = 0; i < burst; ++i, ++serial) texts.push_back(BurstText(serial));
    AppendEditLinesWithLimit(edit, texts, 200);
    EXPECT_EQ(Held(), LineByLine(before, texts)) << "burst of " << burst;
    EXPECT_EQ(EditLineCount(edit), static_cast<int>(Held().size()));
  }
  SetWindowTextA(edit, "");
  AppendEditLinesWithLimit(edit, {"", "", "x"}, 200);
  EXPECT_EQ(Held(), Lines{"x"});
  // A burst that pushes every held line out and starts with an empty line.
  Lines texts{""};
  for (int i = 0; i < 300; ++i) texts.push_back(i % 2 ? "" : "n" + std::to_string(i));
  const Lines before = Held();
  AppendEditLinesWithLimit(edit, texts, 200);
  EXPECT_EQ(Held(), LineByLine(before, texts));
}

TEST_F(EditLinesTest, ALineAsIsIsNeitherTrimmedNorMerged) {
  AppendEditLine(edit, "first");
  AppendEditLine(edit, "a\r\nb\nc");
  EXPECT_EQ(Held(), (Lines{"first", "a", "b", "c"}));
  EXPECT_EQ(EditLineCount(edit), 4);
}

TEST_F(EditLinesTest, AnEmptyControlHoldsNoLine) {
  EXPECT_EQ(EditLineCount(edit), 0);
  AppendEditLine(edit, "");
  EXPECT_EQ(EditLineCount(edit), 0);
}

TEST_F(EditLinesTest, ScrollingPutsTheCaretAfterTheLastLine) {
  AppendEditLinesWithLimit(edit, Lines(50, "line"), 200);
  ScrollEditToCaret(edit);
  DWORD start = 0;
  DWORD end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, static_cast<DWORD>(GetWindowTextLengthA(edit)));
  EXPECT_EQ(end, start);
  // The newest line is in view: the first visible line is past the start.
  EXPECT_GT(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

}  // namespace
}  // namespace app
