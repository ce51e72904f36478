// The notification area on the toolkit's tray icons: what an add, modify and delete do to the
// icons, and the notices their activations send.
#include "app/systray/QtNotifyArea.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/systray/MessageReceiver.h"

namespace app {
namespace {

// Each test gets a fresh area and a receiver whose handler copies every notice into received and
// then runs onNotice, so a test can act from inside a notice the area is still delivering.
class QtNotifyAreaTest : public ::testing::Test {
 protected:
  // The tip is copied with strncpy bounded to one less than the field's size, so a longer tip is
  // cut and never overwrites the field's last character.
  TNotifyIconData Record(const QIcon& picture, const char* tip, std::uint32_t id = 0) {
    TNotifyIconData data;
    data.cbSize = 88;
    data.hWnd = &receiver;
    data.uID = id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_USER + 1;
    data.hIcon = picture;
    std::strncpy(data.szTip.data(), tip, data.szTip.size() - 1);
    return data;
  }

  // findChildren finds every tray icon parented to the area, whether shown or hidden.
  QList<QSystemTrayIcon*> TrayIcons() const { return area->findChildren<QSystemTrayIcon*>(); }

  // Runs the deletions that the area has deferred.
  static void RunDeferredDeletes() {
    // A null receiver with the DeferredDelete type runs the pending deleteLater requests outside
    // an event loop; without this call, an icon scheduled for deletion would live on until the
    // test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Loaded from a Qt resource; the first test asserts it is not null, since the cacheKey and
  // visibility checks depend on a real picture.
  const QIcon picture{":/icon-16.png"};
  // Held by unique_ptr so that TheAreaTakesItsIconsWithIt can destroy the area in the middle of a
  // test.
  std::unique_ptr<TQtNotifyArea> area = std::make_unique<TQtNotifyArea>();
  std::vector<TMessage> received;
  // Stays empty unless a test sets it, and it is checked before each call, so by default a notice
  // is only recorded.
  std::function<void()> onNotice;
  // Each record's hWnd points here, so every notice the area sends arrives through this handler.
  TMessageReceiver receiver{[this](TMessage& message) {
    received.push_back(message);
    if (onNotice) onNotice();
  }};
};

// Add alone makes the icon visible with the record's tip and the very same QIcon (equal cacheKey),
// and attaches no context menu.
TEST_F(QtNotifyAreaTest, AddShowsAnIconWithPictureAndTooltipAndNoMenu) {
  ASSERT_FALSE(picture.isNull());
  EXPECT_TRUE(area->Add(Record(picture, "Velmora Server")));

  ASSERT_EQ(TrayIcons().size(), 1);
  const QSystemTrayIcon* icon = TrayIcons().front();
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(icon->toolTip(), "Velmora Server");
  EXPECT_EQ(icon->icon().cacheKey(), picture.cacheKey());
  EXPECT_EQ(icon->contextMenu(), nullptr);
}

// An icon added with a null picture exists but stays hidden. Modify with a picture then shows the
// same object, so the area updates its icon in place rather than replacing it.
TEST_F(QtNotifyAreaTest, IconWithoutPictureIsShownOnceModifyGivesOne) {
  EXPECT_TRUE(area->Add(Record(QIcon(), "SysTray Component.")));
  ASSERT_EQ(TrayIcons().size(), 1);
  QSystemTrayIcon* icon = TrayIcons().front();
  EXPECT_FALSE(icon->isVisible());

  EXPECT_TRUE(area->Modify(Record(picture, "Velmora Server")));
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(icon->toolTip(), "Velmora Server");
}

// Modify and Delete on an empty area fail, and Add fails without a receiver. Icons are keyed by
// receiver and uID: a second Add with uID 0 is refused even with a new tip, uID 1 is accepted, and
// Modify of the absent uID 2 fails.
TEST_F(QtNotifyAreaTest, CallsNamingNoIconOrAnIconPresentAreRefused) {
  EXPECT_FALSE(area->Modify(Record(picture, "a")));
  EXPECT_FALSE(area->Delete(Record(picture, "a")));
  TNotifyIconData withoutReceiver = Record(picture, "a");
  withoutReceiver.hWnd = nullptr;
  EXPECT_FALSE(area->Add(withoutReceiver));

  EXPECT_TRUE(area->Add(Record(picture, "a")));
  EXPECT_FALSE(area->Add(Record(picture, "b")));
  EXPECT_TRUE(area->Add(Record(picture, "c", 1)));
  ASSERT_EQ(TrayIcons().size(), 2);
  EXPECT_FALSE(area->Modify(Record(picture, "d", 2)));
}

// Each activation reason becomes one notice. Msg 0x0401 is the record's WM_USER + 1 callback
// message, WParam is the record's uID (3 here), and LParam is the mouse message code listed beside
// the reason.
TEST_F(QtNotifyAreaTest, ActivationsBecomeNoticesToTheReceiver) {
  const struct {
    QSystemTrayIcon::ActivationReason reason;
    std::intptr_t mouseMessage;
  } cases[] = {
      {QSystemTrayIcon::Context, 0x0204},
      {QSystemTrayIcon::DoubleClick, 0x0203},
      {QSystemTrayIcon::Trigger, 0x0201},
      {QSystemTrayIcon::MiddleClick, 0x0207},
  };
  ASSERT_TRUE(area->Add(Record(picture, "tip", 3)));
  QSystemTrayIcon* icon = TrayIcons().front();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    received.clear();
    // Emitting the signal directly stands in for a click, which the offscreen platform could not
    // deliver.
    emit icon->activated(c.reason);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Msg, 0x0401u);
    EXPECT_EQ(received[0].WParam, 3u);
    EXPECT_EQ(received[0].LParam, c.mouseMessage);
  }

  received.clear();
  // Unknown has no mouse message to map to, so the receiver gets nothing.
  emit icon->activated(QSystemTrayIcon::Unknown);
  EXPECT_TRUE(received.empty());
}

// Deleting from inside the icon's own notice hides and forgets the icon at once, so Modify fails.
// The object itself stays alive while its activated signal is still being delivered, and goes only
// when deferred deletes run. After that the key is free and Add succeeds again.
TEST_F(QtNotifyAreaTest, DeleteFromTheIconsOwnNoticeRemovesItSafely) {
  const TNotifyIconData data = Record(picture, "tip");
  ASSERT_TRUE(area->Add(data));
  // QPointer turns null when the icon is destroyed, so the test can watch the deferred deletion
  // without touching freed memory.
  QPointer<QSystemTrayIcon> icon = TrayIcons().front();
  onNotice = [&] { EXPECT_TRUE(area->Delete(data)); };

  emit icon->activated(QSystemTrayIcon::Context);
  ASSERT_FALSE(icon.isNull());
  EXPECT_FALSE(icon->isVisible());
  EXPECT_FALSE(area->Modify(data));

  RunDeferredDeletes();
  EXPECT_TRUE(icon.isNull());
  EXPECT_TRUE(area->Add(data));
}

// The receiver is destroyed while its icon remains, and the later activation must reach no
// handler.
TEST_F(QtNotifyAreaTest, NoticesForADestroyedReceiverAreDropped) {
  int notices = 0;
  auto shortLived = std::make_unique<TMessageReceiver>([&notices](TMessage&) { ++notices; });
  TNotifyIconData data = Record(picture, "tip");
  data.hWnd = shortLived.get();
  ASSERT_TRUE(area->Add(data));
  QSystemTrayIcon* icon = TrayIcons().front();

  shortLived.reset();
  emit icon->activated(QSystemTrayIcon::Context);
  EXPECT_EQ(notices, 0);
}

// When the area is destroyed, one icon is still present and the other is already deleted but not
// yet freed. Both pointers go null, so no icon outlives the area.
TEST_F(QtNotifyAreaTest, TheAreaTakesItsIconsWithIt) {
  ASSERT_TRUE(area->Add(Record(picture, "kept")));
  ASSERT_TRUE(area->Add(Record(picture, "deleted", 1)));
  const QList<QSystemTrayIcon*> icons = TrayIcons();
  QPointer<QSystemTrayIcon> first = icons[0];
  QPointer<QSystemTrayIcon> second = icons[1];
  ASSERT_TRUE(area->Delete(Record(picture, "deleted", 1)));

  area.reset();
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
}

}  // namespace
}  // namespace app
