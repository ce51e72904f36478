// The notification-area component against a recording notification area and desktop: what it
// hands the area, and what a notice makes it do.
#include "app/systray/SysTray.h"

#include <QMenu>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingDesktop.h"
#include "RecordingNotifyArea.h"

namespace app {
namespace {

using TOperation = TRecordingNotifyArea::TOperation;

// szTip is read as a C string, so the tip ends at its first null character.
std::string TipOf(const TNotifyIconData& data) {
  return data.szTip.data();
}

// Two calls with the same colour give separate QIcon objects with equal pixels, which is why tests
// compare pictures with SamePicture rather than by cache key.
QIcon Filled(Qt::GlobalColor color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

// Compares rendered 16 by 16 images, so icons match by content even when they are separate copies.
bool SamePicture(const QIcon& a, const QIcon& b) {
  return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
}

// Keeps only the kinds of call, in order, for checks on sequences such as Add, Delete, Add.
std::vector<TOperation> OperationsOf(const TRecordingNotifyArea& area) {
  std::vector<TOperation> operations;
  for (const auto& call : area.Calls()) operations.push_back(call.Operation);
  return operations;
}

// Each test gets a tray on a recording area and desktop, with an owner and a menu. Their object
// names make the desktop log read "foreground owner" and "popup menu at X,Y".
class SysTrayTest : public ::testing::Test {
 protected:
  SysTrayTest() {
    owner.setObjectName("owner");
    menu.setObjectName("menu");
    menu.addAction("Show");
    menu.addSeparator();
    menu.addAction("Exit");
  }

  // A handler that writes "<name> <button> at X,Y" to the desktop's log.
  TSysTray::TMouseEvent LoggingHandler(const std::string& name) {
    // Checking the sender's address shows that the tray passes itself to every handler.
    return [this, name](TSysTray& sender, TMouseButton button, std::int32_t x, std::int32_t y) {
      EXPECT_EQ(&sender, &tray);
      desktop.Log.push_back(name + (button == mbLeft ? " mbLeft" : " mbRight") + " at " +
                            std::to_string(x) + "," + std::to_string(y));
    };
  }

  // Matches the recording desktop's popup line for the menu named "menu".
  std::string PopupLine(int x, int y) const {
    return "popup menu at " + std::to_string(x) + "," + std::to_string(y);
  }

  // The menu's preferred width is what alignment subtracts from the pointer's x. Reading it here
  // keeps the expected left edges right whatever size the platform style gives the menu.
  int MenuWidth() const { return menu.sizeHint().width(); }

  // Takes the receiver the tray registered from its one icon, so tests can send it any message,
  // not only mouse notices. The tray must be active, or begin() is end().
  TMessageReceiver& Receiver() const { return *area.Icons().begin()->second.hWnd; }

  TRecordingNotifyArea area;
  TRecordingDesktop desktop;
  QWidget owner;
  QMenu menu;
  // Declared after area, desktop, owner and menu, so the tray is built from live objects and
  // destroyed before them; its destructor can still reach the area.
  TSysTray tray{&owner, area, desktop};
};

// In its default state the tray makes no call to the area until it is activated.
TEST_F(SysTrayTest, StartsWithItsDefaultsAndWithoutIcon) {
  EXPECT_EQ(tray.Hint(), "SysTray Component.");
  EXPECT_EQ(tray.PopupMode(), TPopupMode{pmRightClick});
  EXPECT_EQ(tray.PopupMode().Bits(), 0b0010);
  EXPECT_EQ(tray.PopupAlign(), paRight);
  EXPECT_FALSE(tray.Active());
  EXPECT_FALSE(tray.ShowDesigning());
  EXPECT_FALSE(tray.Designing());
  EXPECT_TRUE(tray.Icon().isNull());
  EXPECT_EQ(tray.PopupMenu(), nullptr);
  EXPECT_FALSE(tray.OnIconDoubleClick);
  EXPECT_FALSE(tray.OnIconMouseDown);
  EXPECT_TRUE(area.Calls().empty());
}

// On activation the whole record is handed over at once: its fixed size, the tray's own receiver,
// uID 0, flags 7, callback message 0x0401, the still-null picture and the default tip.
TEST_F(SysTrayTest, ActivatingAddsTheIconWithTheWholeRecord) {
  tray.SetActive(true);

  ASSERT_EQ(area.Calls().size(), 1u);
  const auto& [operation, data] = area.Calls()[0];
  EXPECT_EQ(operation, TOperation::Add);
  EXPECT_EQ(data.cbSize, 88u);
  EXPECT_NE(data.hWnd, nullptr);
  EXPECT_EQ(data.uID, 0u);
  EXPECT_EQ(data.uFlags, 7u);
  EXPECT_EQ(data.uCallbackMessage, 0x0401u);
  EXPECT_TRUE(data.hIcon.isNull());
  EXPECT_EQ(TipOf(data), "SysTray Component.");
  EXPECT_EQ(area.Icons().size(), 1u);
}

// Setting Active to its current value makes no call, so only real transitions appear: Add, Delete,
// Add.
TEST_F(SysTrayTest, ActiveChangesOnlyOnANewValueAndOffAndOnReAdds) {
  tray.SetActive(true);
  tray.SetActive(true);
  EXPECT_EQ(OperationsOf(area), (std::vector{TOperation::Add}));

  tray.SetActive(false);
  tray.SetActive(false);
  EXPECT_FALSE(tray.Active());
  EXPECT_TRUE(area.Icons().empty());
  // The Delete names the same receiver as the Add, which the recording area needs in order to find
  // and erase the icon.
  EXPECT_EQ(area.Calls()[1].Data.hWnd, area.Calls()[0].Data.hWnd);

  tray.SetActive(true);
  EXPECT_EQ(OperationsOf(area),
            (std::vector{TOperation::Add, TOperation::Delete, TOperation::Add}));
  EXPECT_EQ(area.Icons().size(), 1u);
}

// At most 63 characters of the hint are kept. A 64-character hint loses one and a 263-character
// hint loses 200. The cut value is both stored on the tray and sent with Modify while active.
TEST_F(SysTrayTest, HintIsCutToItsFirstSixtyThreeCharacters) {
  const std::string sixtyThree(63, 'a');
  const struct {
    std::string given;
    std::string kept;
  } cases[] = {
      {"", ""},
      {sixtyThree, sixtyThree},
      {sixtyThree + "b", sixtyThree},
      {sixtyThree + std::string(200, 'c'), sixtyThree},
  };
  tray.SetActive(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.size());
    tray.SetHint(c.given);
    EXPECT_EQ(tray.Hint(), c.kept);
    // ASSERT stops the case before the tip is read if the hint change did not produce a Modify.
    ASSERT_EQ(area.Calls().back().Operation, TOperation::Modify);
    EXPECT_EQ(TipOf(area.Calls().back().Data), c.kept);
  }
}

// While the tray is inactive, changes are only stored, and the first Add carries both of them.
TEST_F(SysTrayTest, HintAndIconWhileInactiveAreKeptForTheNextAdd) {
  tray.SetHint("Velmora Server");
  tray.SetIcon(Filled(Qt::red));
  EXPECT_TRUE(area.Calls().empty());

  tray.SetActive(true);
  ASSERT_EQ(area.Calls().size(), 1u);
  EXPECT_EQ(TipOf(area.Calls()[0].Data), "Velmora Server");
  EXPECT_TRUE(SamePicture(area.Calls()[0].Data.hIcon, Filled(Qt::red)));
}

// The tray keeps its own copy, so reassigning the caller's QIcon afterwards leaves the tray's
// picture red.
TEST_F(SysTrayTest, SetIconGivesTheAreaACopyOfThePicture) {
  tray.SetActive(true);
  QIcon source = Filled(Qt::red);
  tray.SetIcon(source);
  ASSERT_EQ(area.Calls().back().Operation, TOperation::Modify);
  EXPECT_TRUE(SamePicture(area.Calls().back().Data.hIcon, Filled(Qt::red)));

  source = Filled(Qt::blue);
  EXPECT_TRUE(SamePicture(tray.Icon(), Filled(Qt::red)));
}

// Icon() gives write access to the stored picture, but writing through it sends nothing. The blue
// picture reaches the area only with the next Modify, which SetHint triggers here.
TEST_F(SysTrayTest, PictureChangedInPlaceReachesTheAreaOnlyAtTheNextAssignment) {
  tray.SetActive(true);
  tray.SetIcon(Filled(Qt::red));
  const std::size_t callsBefore = area.Calls().size();

  tray.Icon() = Filled(Qt::blue);
  EXPECT_EQ(area.Calls().size(), callsBefore);
  EXPECT_TRUE(SamePicture(area.Icons().begin()->second.hIcon, Filled(Qt::red)));

  tray.SetHint("Velmora Server");
  EXPECT_EQ(area.Calls().size(), callsBefore + 1);
  EXPECT_TRUE(SamePicture(area.Icons().begin()->second.hIcon, Filled(Qt::blue)));
}

// Outside the designing state, ShowDesigning stays false and makes no call, whether or not the
// tray is active.
TEST_F(SysTrayTest, ShowDesigningOutsideTheDesigningStateChangesNothing) {
  tray.SetShowDesigning(true);
  EXPECT_FALSE(tray.ShowDesigning());
  EXPECT_TRUE(area.Calls().empty());

  tray.SetActive(true);
  tray.SetShowDesigning(true);
  tray.SetShowDesigning(false);
  EXPECT_EQ(OperationsOf(area), (std::vector{TOperation::Add}));
}

// In the designing state, Active is stored without an Add. ShowDesigning alone decides whether the
// icon is present, and repeating a value makes no call.
TEST_F(SysTrayTest, InTheDesigningStateShowDesigningDecidesAndActiveIsOnlyStored) {
  tray.SetDesigning(true);
  tray.SetActive(true);
  EXPECT_TRUE(tray.Active());
  EXPECT_TRUE(area.Calls().empty());

  tray.SetShowDesigning(true);
  tray.SetShowDesigning(true);
  tray.SetShowDesigning(false);
  tray.SetShowDesigning(true);
  EXPECT_EQ(OperationsOf(area),
            (std::vector{TOperation::Add, TOperation::Delete, TOperation::Add}));
}

// The destructor deletes an icon only when one is present: either not designing and active, or
// designing with ShowDesigning on. The area is empty after every case, and Delete is the last call
// exactly when an icon was there.
TEST(SysTrayDestructionTest, RemovesTheIconOnlyWhenItIsPresent) {
  const struct {
    bool designing, active, showDesigning, removes;
  } cases[] = {
      {false, true, false, true},
      {false, false, false, false},
      {true, true, false, false},
      {true, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "designing " << c.designing << ", active " << c.active
                                    << ", show designing " << c.showDesigning);
    TRecordingNotifyArea area;
    TRecordingDesktop desktop;
    {
      // A null owner is accepted; SysTrayOwnerTest shows what it does to the foreground calls.
      TSysTray tray(nullptr, area, desktop);
      tray.SetDesigning(c.designing);
      tray.SetActive(c.active);
      tray.SetShowDesigning(c.showDesigning);
    }
    EXPECT_TRUE(area.Icons().empty());
    EXPECT_EQ(!area.Calls().empty() && area.Calls().back().Operation == TOperation::Delete,
              c.removes);
  }
}

// Each mouse message of the table, with and without menu, mode and handlers. Log tokens:
// "foreground", "popup" (right-aligned at the pointer) and "event" (the row's handler).
TEST_F(SysTrayTest, NoticeTable) {
  // Each row pairs one of the four mouse messages with the mode bit that makes it pop the menu,
  // the set of the other three bits, and the handler line it should log.
  const struct {
    std::uint32_t message;
    TPopupModeValue mode;
    TPopupMode otherModes;
    std::string event;
  } rows[] = {
      {WM_LBUTTONDOWN,
       pmLeftClick,
       {pmRightClick, pmLeftDblClick, pmRightDblClick},
       "mouse-down mbLeft"},
      {WM_RBUTTONDOWN,
       pmRightClick,
       {pmLeftClick, pmLeftDblClick, pmRightDblClick},
       "mouse-down mbRight"},
      {WM_LBUTTONDBLCLK,
       pmLeftDblClick,
       {pmLeftClick, pmRightClick, pmRightDblClick},
       "double-click mbLeft"},
      {WM_RBUTTONDBLCLK,
       pmRightDblClick,
       {pmLeftClick, pmRightClick, pmLeftDblClick},
       "double-click mbRight"},
  };
  // Each variant lists the log lines it expects. With a menu in the mode and handlers set,
  // foreground comes before the popup, comes again afterwards, and then the event follows. With
  // neither menu nor handler, nothing is logged, not even foreground.
  const struct {
    std::string name;
    bool rowInMode, menuLinked, handlers;
    std::vector<std::string> tokens;
  } variants[] = {
      {"menu and handler", true, true, true, {"foreground", "popup", "foreground", "event"}},
      {"handler without menu", true, false, true, {"foreground", "event"}},
      {"row not in the mode", false, true, true, {"foreground", "event"}},
      {"menu without handler", true, true, false, {"foreground", "popup"}},
      {"neither", true, false, false, {}},
  };
  tray.SetActive(true);
  desktop.Pointer = {500, 300};
  desktop.DefaultResult = 99;
  for (const auto& row : rows) {
    for (const auto& variant : variants) {
      SCOPED_TRACE(row.event + ", " + variant.name);
      // otherModes keeps the mode non-empty but without this row's bit, so a popup here would mean
      // the wrong bit was tested.
      tray.SetPopupMode(variant.rowInMode ? TPopupMode{row.mode} : row.otherModes);
      tray.SetPopupMenu(variant.menuLinked ? &menu : nullptr);
      tray.OnIconMouseDown = variant.handlers ? LoggingHandler("mouse-down") : nullptr;
      tray.OnIconDoubleClick = variant.handlers ? LoggingHandler("double-click") : nullptr;
      desktop.Log.clear();

      // Handled mouse notices return 0 even though DefaultResult is 99, which shows they do not
      // fall through to DefWindowProc.
      EXPECT_EQ(area.SendNotice(row.message), 0);

      std::vector<std::string> expected;
      for (const std::string& token : variant.tokens) {
        if (token == "foreground") expected.push_back("foreground owner");
        // Under the default paRight, the menu's right edge sits at the pointer. For a menu 120
        // wide, the expected line is "popup menu at 380,300".
        if (token == "popup") expected.push_back(PopupLine(500 - MenuWidth(), 300));
        if (token == "event") expected.push_back(row.event + " at 500,300");
      }
      EXPECT_EQ(desktop.Log, expected);
    }
  }
}

// The menu's left edge sits at the pointer for paLeft, a full width to the left for paRight, and
// half the width (integer division) to the left for paCenter. y is always the pointer's.
TEST_F(SysTrayTest, MenuIsAlignedToThePointerByPopupAlign) {
  const struct {
    TPopupAlignment align;
    int left;
  } cases[] = {
      {paLeft, 500},
      {paRight, 500 - MenuWidth()},
      {paCenter, 500 - MenuWidth() / 2},
  };
  tray.SetActive(true);
  tray.SetPopupMenu(&menu);
  desktop.Pointer = {500, 300};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align);
    tray.SetPopupAlign(c.align);
    desktop.Log.clear();
    area.SendNotice(WM_RBUTTONDOWN);
    EXPECT_EQ(desktop.Log, (std::vector<std::string>{"foreground owner", PopupLine(c.left, 300)}));
  }
}

// Every mode bit, a menu and both handlers are set, yet anything other than a handled notice for
// the tray's own icon goes to DefWindowProc unchanged and returns its result. That covers other
// uIDs, other messages and unhandled mouse codes.
TEST_F(SysTrayTest, OtherMessagesGoToTheDefaultHandlingAndReturnItsResult) {
  const struct {
    std::uint32_t msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::string logged;
  } cases[] = {
      {0x0401, 1, WM_RBUTTONDOWN, "default 0x401,0x1,0x204"},  // another icon id
      {0x0400, 0, WM_RBUTTONDOWN, "default 0x400,0,0x204"},    // another message
      {0x0401, 0, 0x0200, "default 0x401,0,0x200"},            // pointer movement
      {0x0401, 0, 0x0205, "default 0x401,0,0x205"},            // right button released
      {0x0401, 0, WM_MBUTTONDOWN, "default 0x401,0,0x207"},    // middle button
  };
  tray.SetActive(true);
  tray.SetPopupMenu(&menu);
  tray.SetPopupMode({pmLeftClick, pmRightClick, pmLeftDblClick, pmRightDblClick});
  tray.OnIconMouseDown = LoggingHandler("mouse-down");
  tray.OnIconDoubleClick = LoggingHandler("double-click");
  desktop.DefaultResult = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    desktop.Log.clear();
    // Sent straight to the receiver rather than through the recording area, so a wParam other than
    // the icon's uID can be given.
    EXPECT_EQ(Receiver().Send(c.msg, c.wParam, c.lParam), 7);
    EXPECT_EQ(desktop.Log, std::vector<std::string>{c.logged});
  }
}

// The tray follows the menu's lifetime. Once the menu is destroyed, PopupMenu returns null and a
// right click behaves as if no menu were set, calling the handler at the default pointer 40,30
// without a popup.
TEST_F(SysTrayTest, DestroyedMenuCountsAsNone) {
  auto shortLived = std::make_unique<QMenu>();
  tray.SetPopupMenu(shortLived.get());
  shortLived.reset();
  EXPECT_EQ(tray.PopupMenu(), nullptr);

  tray.SetActive(true);
  tray.OnIconMouseDown = LoggingHandler("mouse-down");
  area.SendNotice(WM_RBUTTONDOWN);
  EXPECT_EQ(desktop.Log,
            (std::vector<std::string>{"foreground owner", "mouse-down mbRight at 40,30"}));
}

// Neither a null owner nor a child widget is a top-level window, so both lead to
// SetForegroundWindow(nullptr) around the popup. The rest of the sequence is unchanged, and paLeft
// puts the menu at the default pointer 40,30.
TEST(SysTrayOwnerTest, AnOwnerThatIsNoWindowBringsNothingToTheFront) {
  QWidget window;
  QWidget child(&window);
  for (QWidget* owner : {static_cast<QWidget*>(nullptr), &child}) {
    SCOPED_TRACE(owner == nullptr ? "null" : "child widget");
    TRecordingNotifyArea area;
    TRecordingDesktop desktop;
    QMenu menu;
    menu.setObjectName("menu");
    TSysTray tray(owner, area, desktop);
    tray.SetActive(true);
    tray.SetPopupMenu(&menu);
    tray.SetPopupAlign(paLeft);
    tray.OnIconMouseDown = [&desktop](TSysTray&, TMouseButton, std::int32_t, std::int32_t) {
      desktop.Log.push_back("event");
    };
    area.SendNotice(WM_RBUTTONDOWN);
    EXPECT_EQ(desktop.Log, (std::vector<std::string>{"foreground null", "popup menu at 40,30",
                                                     "foreground null", "event"}));
  }
}

}  // namespace
}  // namespace app
