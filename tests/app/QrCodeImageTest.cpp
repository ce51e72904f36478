#include "app/qt/QrCodeImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace app {
namespace {

bool IsDark(const QImage& image, int pixels, int column, int row) {
  // The module's centre, counted from the image's corner including the quiet zone.
  return image.pixel(column * pixels + pixels / 2, row * pixels + pixels / 2) == qRgb(0, 0, 0);
}

TEST(QrCodeImage, DrawsWholeModulesInsideTheQuietZone) {
  const std::string longest = "http://255.255.255.255:65535/";
  for (const auto& [text, pixels] : {std::pair{std::string("http://10.0.0.1:80/"), 4},
                                     std::pair{longest, 6}, std::pair{std::string(300, 'a'), 5}}) {
    const QImage image = QrCodeImage(text, pixels);
    ASSERT_FALSE(image.isNull()) << text;
    ASSERT_EQ(image.width(), image.height());
    ASSERT_EQ(image.width() % pixels, 0) << text;
    const int side = image.width() / pixels;  // in modules
    const int modules = side - 2 * kQrQuietZoneModules;
    EXPECT_EQ((modules - 21) % 4, 0) << "not a QR code size: " << modules;
    // The quiet zone is light all round.
    for (int i = 0; i < side; ++i) {
      for (int edge = 0; edge < kQrQuietZoneModules; ++edge) {
        ASSERT_FALSE(IsDark(image, pixels, i, edge)) << text;
        ASSERT_FALSE(IsDark(image, pixels, edge, i)) << text;
        ASSERT_FALSE(IsDark(image, pixels, i, side - 1 - edge)) << text;
        ASSERT_FALSE(IsDark(image, pixels, side - 1 - edge, i)) << text;
      }
    }
    // The finder pattern in the top left corner, dark on the outside: a dark ring, a light ring
    // and a dark 3x3 centre.
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 7; ++x) {
        const int ring = std::min(std::min(x, y), std::min(6 - x, 6 - y));
        EXPECT_EQ(IsDark(image, pixels, kQrQuietZoneModules + x, kQrQuietZoneModules + y),
                  ring != 1)
            << text << " at " << x << "," << y;
      }
    }
  }
  // 19 bytes need version 2 at level M: 25 modules.
  EXPECT_EQ(QrCodeImage("http://10.0.0.1:80/", 4).width(), (25 + 8) * 4);
}

TEST(QrCodeImage, TextTooLongForAnyCodeGivesNoImage) {
  EXPECT_TRUE(QrCodeImage(std::string(4000, 'x'), 4).isNull());
}

}  // namespace
}  // namespace app
