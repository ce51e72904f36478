// Hiding the window on a recording view: auto-hide from the settings file, "Show" after it,
// and minimising where the desktop has no notification area.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/form/FormFixture.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;

class FormHidingTest : public RecordedFormFixture {
 protected:
  // Shows the window listening on a free port, with more lines in the settings' "Data" section.
  void ShowWith(const std::string& moreSettings) {
    WriteSettings("[Data]\r\nPort=0\r\n" + moreSettings);
    Show();
    ASSERT_TRUE(form->HttpServer.IsListening());
  }
};

struct AutoHideCase {
  const char* name;
  std::optional<std::string> stored;  // the "AutoHide" line, none for a missing key
  bool hides;
};

class AutoHideTest : public FormHidingTest, public testing::WithParamInterface<AutoHideCase> {};

TEST_P(AutoHideTest, FollowsTheSettingsFile) {
  const AutoHideCase& c = GetParam();
  ShowWith(c.stored ? "AutoHide=" + *c.stored + "\r\n" : "");
  EXPECT_EQ(view.IsChecked(TFormCheckBox::AutoHide), c.hides);
  const std::string settings = ReadSettings();
  if (c.hides) {
    // The setting is written back as the box's state, so other values become "1".
    EXPECT_NE(settings.find("\r\nAutoHide=1\r\n"), std::string::npos) << settings;
    EXPECT_TRUE(view.Visible);
    ASSERT_TRUE(WaitFor([&] { return !view.Visible; }));
    EXPECT_FALSE(view.Minimized);  // hidden behind the icon
    EXPECT_FALSE(form->Timer_Hide.IsActive());
  } else {
    EXPECT_EQ(settings, "[Data]\r\nPort=0\r\n" + std::string(c.stored ? "AutoHide=0\r\n" : ""));
    EXPECT_FALSE(form->Timer_Hide.IsActive());
    EXPECT_TRUE(view.Visible);
  }
  EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Values, AutoHideTest,
                         testing::Values(AutoHideCase{"On", "1", true},
                                         AutoHideCase{"Off", "0", false},
                                         AutoHideCase{"Missing", std::nullopt, false},
                                         AutoHideCase{"OtherNonZero", "2", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormHidingTest, AWindowShownAgainAfterAnAutoHideStaysVisible) {
  ShowWith("AutoHide=1\r\n");
  ASSERT_TRUE(WaitFor([&] { return !view.Visible; }));
  Click(&TTalivenForm::PopItem_ShowClick);
  EXPECT_TRUE(view.Visible);
  EXPECT_FALSE(form->Timer_Hide.IsActive());
  EXPECT_EQ(DisplayLines(), Lines{kWaiting});
}

TEST_F(FormHidingTest, WithoutANotificationAreaHideMinimises) {
  view.NotifyArea = false;
  ShowWith("");
  Click(&TTalivenForm::Button_HideClick);
  EXPECT_TRUE(view.Visible);
  EXPECT_TRUE(view.Minimized);
}

TEST_F(FormHidingTest, WithoutANotificationAreaAutoHideMinimises) {
  view.NotifyArea = false;
  ShowWith("AutoHide=1\r\n");
  ASSERT_TRUE(WaitFor([&] { return view.Minimized; }));
  EXPECT_TRUE(view.Visible);
  EXPECT_FALSE(form->Timer_Hide.IsActive());
}

}  // namespace
}  // namespace app
