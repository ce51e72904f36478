#include "platform/ByteQueue.h"

#include <gtest/gtest.h>

#include <string>

#include "SocketTestSupport.h"

namespace platform {
namespace {

using platform::testing::Pattern;

// Bytes stream through in uneven steps, so that the front is dropped and the storage grows at
// many different fill levels; what comes out is what went in, in order.
TEST(ByteQueue, KeepsTheOrderThroughGrowthAndDroppingOfTheTakenFront) {
  for (std::size_t grown_capacity : {0u, 7u, 65536u}) {
    SCOPED_TRACE(grown_capacity);
    ByteQueue queue(grown_capacity);
    const std::string input = Pattern(300000);
    std::string output;
    std::size_t appended = 0;
    for (std::size_t step = 1; output.size() < input.size(); step = step * 7 % 5003 + 1) {
      const std::size_t add = std::min(step * 3, input.size() - appended);
      queue.Append(input.data() + appended, add);
      appended += add;
      const std::size_t take =
          std::min(queue.Size(), appended == input.size() ? queue.Size() : step * 2);
      output += queue.View().substr(0, take);
      queue.Take(take);
    }
    EXPECT_TRUE(output == input);
    EXPECT_TRUE(queue.Empty());
  }
}

TEST(ByteQueue, EmptiedOrClearedItHoldsNoStorage) {
  ByteQueue queue(4096);
  queue.Append("abc", 3);
  queue.Take(1);
  EXPECT_EQ(queue.View(), "bc");
  queue.Take(5);  // more than held: everything
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.Data(), nullptr);
  queue.Append("xyz", 3);
  queue.Clear();
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_EQ(queue.Data(), nullptr);
}

}  // namespace
}  // namespace platform
