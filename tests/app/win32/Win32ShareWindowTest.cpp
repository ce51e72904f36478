// The Win32 share window's folder-listing box on real controls, run under wine: where it sits,
// what a click tells, and that it shows the setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/win32/Win32ShareWindow.h"

namespace app {
namespace {

class NoUrlOpener final : public TUrlOpener {
 public:
  void OpenUrl(const std::string&) override {}
};

RECT PlaceOf(HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  return place;
}

TEST(Win32ShareWindowTest, FolderListingBoxTellsItsClicksAndShowsTheSetting) {
  platform::MessageLoop loop;
  NoUrlOpener opener;
  TShareTarget target{{"10.0.0.5"}, 8080};
  std::vector<bool> clicks;
  TWin32ShareWindow share(
      GetModuleHandleA(nullptr), loop, nullptr, [&] { return target; },
      [&](bool checked) {
        clicks.push_back(checked);
        target.listFolders = checked;
      },
      opener);
  share.Show();
  const HWND window = FindWindowA("TalivenShareWindow", nullptr);
  ASSERT_NE(window, nullptr);
  const HWND box = FindWindowExA(window, nullptr, "BUTTON",
                                 "Visitors may see the files of folders without index.htm");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Under the address list and the code, above the buttons.
  const RECT place = PlaceOf(box);
  EXPECT_GT(place.top, PlaceOf(FindWindowExA(window, nullptr, "LISTBOX", nullptr)).bottom);
  EXPECT_LT(place.bottom, PlaceOf(FindWindowExA(window, nullptr, "BUTTON", "Copy address")).top);

  SendMessageA(box, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, std::vector<bool>{true});
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);

  // Changed elsewhere, the box follows at the next showing.
  target.listFolders = false;
  share.Show();
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(clicks, std::vector<bool>{true});
}

}  // namespace
}  // namespace app
