#include "engine/ByteRange.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr std::string_view kDate = "Sat, 01 Jan 2000 12:34:56 GMT";
constexpr auto kWhole = TRangeAnswer::raWhole;
constexpr auto kPart = TRangeAnswer::raPart;
constexpr auto kUnsatisfiable = TRangeAnswer::raUnsatisfiable;

TEST(ByteRangeTest, DecidesEachFormOfTheRangeValue) {
  struct Case {
    std::string range;
    std::int64_t size;
    TRangeAnswer answer;
    std::int64_t first = 0, last = 0;
  } cases[] = {
      {"bytes=0-1", 100, kPart, 0, 1},
      {"bytes=10-19", 100, kPart, 10, 19},
      {"bytes=99-99", 100, kPart, 99, 99},
      {"bytes=90-1000", 100, kPart, 90, 99},  // the end is cut to the document
      {"bytes=0-9223372036854775807", 100, kPart, 0, 99},
      {"bytes=007-008", 100, kPart, 7, 8},
      {"bytes=0-", 100, kPart, 0, 99},
      {"bytes=42-", 100, kPart, 42, 99},
      {"bytes=-1", 100, kPart, 99, 99},
      {"bytes=-30", 100, kPart, 70, 99},
      {"bytes=-100", 100, kPart, 0, 99},
      {"bytes=-500", 100, kPart, 0, 99},  // more than there is: all of it
      {"bytes=-9223372036854775807", 100, kPart, 0, 99},
      {"BYTES=1-2", 100, kPart, 1, 2},  // the unit ignores case
      {"Bytes=-2", 100, kPart, 98, 99},
      {"  bytes=1-2\t ", 100, kPart, 1, 2},  // blanks around the value are no part of it
      // Starting at or after the end, or asking for no bytes, cannot be satisfied.
      {"bytes=100-", 100, kUnsatisfiable},
      {"bytes=100-200", 100, kUnsatisfiable},
      {"bytes=9223372036854775807-", 100, kUnsatisfiable},
      {"bytes=-0", 100, kUnsatisfiable},
      {"bytes=-000", 1, kUnsatisfiable},
      // A document without bytes has no range: it is sent whole, as today.
      {"bytes=0-", 0, kWhole},
      {"bytes=-0", 0, kWhole},
      {"bytes=5-9", 0, kWhole},
      // Everything else that does not parse as one range of bytes: the whole document.
      {"bytes=0-1,5-6", 100, kWhole},
      {"bytes=0-1,", 100, kWhole},
      {"bytes=-5, 0-1", 100, kWhole},
      {"items=0-1", 100, kWhole},
      {"bytes 0-1", 100, kWhole},
      {"bytes= 0-1", 100, kWhole},
      {"bytes=0 -1", 100, kWhole},
      {"bytes=0- 1", 100, kWhole},
      {"bytes=5-4", 100, kWhole},
      {"bytes=200-100", 100, kWhole},  // backwards comes before beyond the end
      {"bytes=9223372036854775808-", 100, kWhole},
      {"bytes=0-9223372036854775808", 100, kWhole},
      {"bytes=-9223372036854775808", 100, kWhole},
      {"bytes=99999999999999999999999-", 100, kWhole},
      {"bytes=", 100, kWhole},
      {"bytes=-", 100, kWhole},
      {"bytes=--1", 100, kWhole},
      {"bytes=1", 100, kWhole},
      {"bytes=1-2-3", 100, kWhole},
      {"bytes=+1-2", 100, kWhole},
      {"bytes=0x1-2", 100, kWhole},
      {"bytes=1-2\r", 100, kWhole},
      {"bytes=\xd9\xa1-2", 100, kWhole},  // a digit of another script
      {"", 100, kWhole},
      {"bytes", 100, kWhole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range + " of " + std::to_string(c.size));
    // Through the header line, as the connection reads it.
    const std::vector<std::string> lines = {"Range:" + c.range};
    const TByteRange decided =
        DecideByteRange(LastHeaderValue(lines, "Range:"), std::nullopt, c.size, {kDate});
    EXPECT_EQ(decided.Answer, c.answer);
    if (c.answer == kPart) {
      EXPECT_EQ(decided.First, c.first);
      EXPECT_EQ(decided.Last, c.last);
    }
  }
}

TEST(ByteRangeTest, WithoutARangeTheDocumentIsWhole) {
  EXPECT_EQ(DecideByteRange(std::nullopt, std::nullopt, 100, {kDate}).Answer, kWhole);
  EXPECT_EQ(DecideByteRange(std::nullopt, kDate, 100, {kDate}).Answer, kWhole);
}

TEST(ByteRangeTest, IfRangeLetsTheRangeApplyOnlyForAnExactValidator) {
  constexpr std::string_view kTag = "\"c-1\"";
  struct Case {
    std::optional<std::string_view> if_range;
    TDocumentValidators validators;
    TRangeAnswer answer;
  } cases[] = {
      {kDate, {kDate}, kPart},
      {"Sat, 01 Jan 2000 12:34:57 GMT", {kDate}, kWhole},
      {"sat, 01 jan 2000 12:34:56 gmt", {kDate}, kWhole},     // exact text: case counts
      {"Saturday, 01-Jan-00 12:34:56 GMT", {kDate}, kWhole},  // the same moment, other text
      {"Sat, 01 Jan 2000 12:34:56 GMT, x", {kDate}, kWhole},
      {"\"abc\"", {kDate}, kWhole},  // an entity tag
      {"W/\"abc\"", {kDate}, kWhole},
      {"", {kDate}, kWhole},
      {kDate, {""}, kWhole},  // a document without a date
      {"", {""}, kWhole},
      // By the document's tag, exactly: a weak or unquoted form is another value.
      {kTag, {kDate, kTag}, kPart},
      {kDate, {kDate, kTag}, kPart},
      {kTag, {"", kTag}, kPart},  // a document without a date still has its tag
      {"W/\"c-1\"", {kDate, kTag}, kWhole},
      {"c-1", {kDate, kTag}, kWhole},
      {"\"c-2\"", {kDate, kTag}, kWhole},
      {"", {kDate, ""}, kWhole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.if_range.value_or("(none)")) + " / " +
                 std::string(c.validators.Modified) + " / " + std::string(c.validators.Tag));
    EXPECT_EQ(DecideByteRange("bytes=1-2", c.if_range, 100, c.validators).Answer, c.answer);
  }
  // A range that could not be satisfied is not even looked at when If-Range does not match.
  EXPECT_EQ(DecideByteRange("bytes=500-", kDate, 100, {kDate}).Answer, kUnsatisfiable);
  EXPECT_EQ(DecideByteRange("bytes=500-", "\"e\"", 100, {kDate}).Answer, kWhole);
}

TEST(ByteRangeTest, TakesTheLastHeaderLineOfTheNameWithoutItsSurroundingBlanks) {
  const std::vector<std::string> lines = {
      "range: bytes=0-1",    "If-Range: \"tag\"", "Host: x",
      "RANGE:\t bytes=5-6 ", "Ranges: bytes=9-9", "X-Range: bytes=8-8",
  };
  EXPECT_EQ(LastHeaderValue(lines, "Range:"), "bytes=5-6");
  EXPECT_EQ(LastHeaderValue(lines, "If-Range:"), "\"tag\"");
  EXPECT_EQ(LastHeaderValue(lines, "Accept:"), std::nullopt);
  EXPECT_EQ(LastHeaderValue({"Range:"}, "Range:"), "");
  EXPECT_EQ(LastHeaderValue({}, "Range:"), std::nullopt);
}

}  // namespace
}  // namespace engine
