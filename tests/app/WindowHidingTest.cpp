// The main window behind its notification-area icon: the icon put in place before the window is
// shown, HIDE, "Show", a double click, "Exit" while hidden, and a start whose settings cannot be
// written. The form's hiding rules without a toolkit are tested in tests/form.
#include <gtest/gtest.h>

#include <QTimer>

#include <string>
#include <vector>

#include "tests/app/FormFixture.h"
#include "tests/support/posix/FileSizeLimit.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;
using TOperation = TRecordingNotifyArea::TOperation;

const std::string kWaiting = "Server is waiting for connections";

class WindowHidingTest : public FormFixture {
 protected:
  // Shows the window listening on a free port, with more lines in the settings' "Data" section.
  void ShowWith(const std::string& moreSettings) {
    WriteSettings("[Data]\r\nPort=0\r\n" + moreSettings);
    Show();
    ASSERT_TRUE(form->Form().HttpServer.IsListening());
  }

  bool IconPresent() const { return notifyArea.Icons().size() == 1; }
  std::string Tip(std::size_t call) const { return notifyArea.Calls().at(call).Data.szTip.data(); }
};

TEST_F(WindowHidingTest, PutsItsIconInPlaceBeforeItIsShown) {
  const auto& calls = notifyArea.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Operation, TOperation::Add);
  EXPECT_EQ(Tip(0), "SysTray Component.");
  EXPECT_TRUE(calls[0].Data.hIcon.isNull());
  EXPECT_EQ(calls[1].Operation, TOperation::Modify);
  EXPECT_EQ(Tip(1), "Velmora Server");
  // The window and the icon show one picture, drawn for small and for high-density screens.
  const QIcon& picture = calls[1].Data.hIcon;
  EXPECT_EQ(picture.cacheKey(), form->windowIcon().cacheKey());
  const QList<QSize> sizes = picture.availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(sizes.contains(QSize(128, 128)));

  EXPECT_TRUE(form->SysTray.Active());
  EXPECT_FALSE(form->SysTray.ShowDesigning());
  EXPECT_EQ(form->SysTray.PopupMenu(), form->PopupMenu);
  EXPECT_EQ(form->SysTray.PopupMode(), TPopupMode{pmRightClick});
  EXPECT_EQ(form->SysTray.PopupAlign(), paRight);
  EXPECT_FALSE(form->SysTray.OnIconMouseDown);
  EXPECT_FALSE(form->Form().HttpServer.IsListening());
}

TEST_F(WindowHidingTest, HideAndShowKeepTheServerAndTheIcon) {
  ShowWith("");
  form->Button_Hide->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(IconPresent());
  EXPECT_TRUE(form->Form().HttpServer.IsListening());

  form->PopItem_Show->trigger();
  EXPECT_TRUE(form->isVisible());
  // A later showing starts nothing again.
  EXPECT_EQ(DisplayLines(), Lines{kWaiting});
  EXPECT_EQ(notifyArea.Calls().size(), 2u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(WindowHidingTest, ADoubleClickOfEitherButtonShowsTheWindow) {
  ShowWith("");
  for (const std::uint32_t doubleClick : {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK}) {
    form->Button_Hide->click();
    ASSERT_FALSE(form->isVisible());
    desktop.Log.clear();
    EXPECT_EQ(notifyArea.SendNotice(doubleClick), 0);
    EXPECT_TRUE(form->isVisible()) << doubleClick;
    EXPECT_EQ(desktop.Log, Lines{"foreground TalivenForm"});
  }
}

TEST_F(WindowHidingTest, ARightPressPopsUpTheMenuRightAlignedAndALeftClickDoesNothing) {
  ShowWith("");
  form->Button_Hide->click();
  desktop.Pointer = QPoint(700, 740);

  notifyArea.SendNotice(WM_LBUTTONDOWN);
  EXPECT_TRUE(desktop.Log.empty());

  notifyArea.SendNotice(WM_RBUTTONDOWN);
  const int left = 700 - form->PopupMenu->sizeHint().width();
  EXPECT_EQ(desktop.Log, (Lines{"foreground TalivenForm",
                                "popup PopupMenu at " + std::to_string(left) + ",740"}));
  EXPECT_FALSE(form->isVisible());
}

TEST_F(WindowHidingTest, ExitWhileHiddenEndsTheProgramWritesTheSettingsAndRemovesTheIcon) {
  ShowWith("");
  form->Button_Hide->click();
  ASSERT_FALSE(form->isVisible());

  // "Exit" chosen while the toolkit's loop runs, as in the program; a loop that is still running
  // after the bound is ended with 1.
  QTimer::singleShot(0, form->PopItem_Exit, &QAction::trigger);
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  bound.start(5000);
  EXPECT_EQ(QApplication::exec(), 0);

  const std::string settings = ReadSettings();
  EXPECT_NE(settings.find("\r\nDocDir=" + InFolder("") + "\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\r\nLogToFile=0\r\n"), std::string::npos) << settings;
  // The icon goes with the window, after the loop has ended.
  EXPECT_TRUE(IconPresent());
  notifier.reset();
  form.reset();
  EXPECT_TRUE(notifyArea.Icons().empty());
  EXPECT_EQ(notifyArea.Calls().back().Operation, TOperation::Delete);
  EXPECT_TRUE(errors.empty());
}

TEST_F(WindowHidingTest, AnUnwritableSettingsFileAtStartKeepsTheWindowVisible) {
  const std::string stored = folder.WriteFile("taliven.ini", "[Data]\r\nPort=0\r\nAutoHide=1\r\n");
  {
    // No file may grow, for root too: the settings cannot be written.
    const testing_support::FileSizeLimit nothingMore(0);
    Show();
  }
  EXPECT_EQ(errors, Lines{"Unable to write to " + InFolder("taliven.ini")});
  EXPECT_TRUE(form->CheckBox_AutoHide->isChecked());
  EXPECT_FALSE(form->Form().Timer_Hide.IsActive());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(ReadFile(stored), "[Data]\r\nPort=0\r\nAutoHide=1\r\n");
}

}  // namespace
}  // namespace app
