#include "engine/Revalidation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
namespace {

TEST(RevalidationTest, TagsSizeAndNanosecondsInLowerCaseHex) {
  struct Case {
    std::int64_t size;
    timespec modified;
    std::string tag;
  } cases[] = {
      {0, {0, 0}, "\"0-0\""},
      {12, {946730096, 0}, "\"c-d2376019e406000\""},
      {255, {946730096, 1}, "\"ff-d2376019e406001\""},
      {std::int64_t{3} << 30, {1, 999'999'999}, "\"c0000000-773593ff\""},
      // Before 1970: the magnitude after a minus; -1.5 s is {-2, 0.5 s}.
      {1, {-2, 500'000'000}, "\"1--59682f00\""},
      {1, {-1, 999'999'999}, "\"1--1\""},
      // The largest time a 64-bit time_t holds, beyond 64 bits of nanoseconds.
      {1, {INT64_MAX, 999'999'999}, "\"1-1dcd64ffffffffffffffffff\""},
  };
  for (const Case& c : cases) EXPECT_EQ(EntityTag(c.size, c.modified), c.tag) << c.tag;
}

// The rules the connection applies are tested through it; here, what only the rule shows.
TEST(RevalidationTest, ADocumentWithoutADateIsNeverCurrent) {
  constexpr std::string_view kTag = "\"1-0\"";
  EXPECT_FALSE(ClientCopyIsCurrent("*", std::nullopt, kTag, ""));
  EXPECT_FALSE(ClientCopyIsCurrent(kTag, std::nullopt, kTag, ""));
  EXPECT_FALSE(ClientCopyIsCurrent(std::nullopt, "", kTag, ""));
  EXPECT_FALSE(ClientCopyIsCurrent(std::nullopt, std::nullopt, kTag, "d"));
  EXPECT_TRUE(ClientCopyIsCurrent(std::nullopt, "d", kTag, "d"));
}

}  // namespace
}  // namespace engine
