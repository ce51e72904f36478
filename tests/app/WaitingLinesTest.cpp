#include "app/WaitingLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using Lines = std::vector<std::string>;

TEST(WaitingLines, ReplacesInPlaceOnlyWhileTheLineStillWaits) {
  TWaitingLines waiting;
  EXPECT_EQ(waiting.Find({}), nullptr);
  const TWaitingLines::TTicket first = waiting.Add("a1");
  waiting.Add("b");
  *waiting.Find(first) = "a2";
  EXPECT_EQ(waiting.Take(), (Lines{"a2", "b"}));
  // A new batch as long as the taken one: the old ticket must not reach into it.
  waiting.Add("c");
  waiting.Add("d");
  EXPECT_EQ(waiting.Find(first), nullptr);
  EXPECT_EQ(waiting.Take(), (Lines{"c", "d"}));
  EXPECT_TRUE(waiting.Empty());
}

}  // namespace
}  // namespace app
