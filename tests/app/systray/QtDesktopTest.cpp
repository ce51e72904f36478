// The desktop calls through the toolkit, on the offscreen platform.
#include "app/systray/QtDesktop.h"

#include <QCursor>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(QtDesktopTest, GetCursorPosIsThePointersPosition) {
  TQtDesktop desktop;
  QCursor::setPos(123, 45);
  EXPECT_EQ(desktop.GetCursorPos(), QPoint(123, 45));
}

TEST(QtDesktopTest, SetForegroundWindowActivatesTheWindow) {
  TQtDesktop desktop;
  QWidget first;
  QWidget second;
  first.show();
  second.show();
  desktop.SetForegroundWindow(&first);
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isActiveWindow(); }));
  desktop.SetForegroundWindow(&second);
  EXPECT_TRUE(QTest::qWaitFor([&] { return second.isActiveWindow(); }));
  desktop.SetForegroundWindow(nullptr);
}

TEST(QtDesktopTest, PopupShowsTheMenuAtTheCornerAndReturnsWhenItCloses) {
  TQtDesktop desktop;
  QMenu menu;
  menu.addAction("Show");
  bool shown = false;
  QPoint shownAt;
  // Runs inside the menu's own loop, once the menu is up.
  QTimer::singleShot(0, &menu, [&] {
    shown = menu.isVisible();
    shownAt = menu.pos();
    menu.close();
  });
  desktop.Popup(menu, {100, 80});
  EXPECT_TRUE(shown);
  EXPECT_EQ(shownAt, QPoint(100, 80));
  EXPECT_FALSE(menu.isVisible());
}

}  // namespace
}  // namespace app
