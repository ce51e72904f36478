#include "platform/IntegerText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace platform {
namespace {

struct ValidCase {
  std::string_view text;
  int32_t value;
};

TEST(ParseInteger32, ReadsDecimalAndHexadecimal) {
  const ValidCase cases[] = {
      {"0", 0},
      {"123", 123},
      {"   42", 42},
      {"+7", 7},
      {"-5", -5},
      {"007", 7},
      {"$1F", 31},
      {"x10", 16},
      {"X10", 16},
      {"0x10", 16},
      {"0XfF", 255},
      {"-$10", -16},
      {" -0x1", -1},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"$7FFFFFFF", INT32_MAX},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$000000001", 1},
  };
  for (const ValidCase& c : cases) {
    int32_t value = 99;
    EXPECT_TRUE(ParseInteger32(c.text, value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(ParseInteger32, RejectsAnythingElseAndKeepsTheValue) {
  const std::string_view cases[] = {
      "",      " ",          "+",           "-",          "$",   "0x",   "x",
      "12abc", "12 ",        "1 2",         "\t1",        "--1", "+-1",  "0x-1",
      "1.5",   "2147483648", "-2147483649", "$100000000", "$1G", "00x1", "12\r",
      "1e3",   "0x 1",       "99999999999", "$ffffffff0"};
  for (const std::string_view text : cases) {
    int32_t value = 99;
    EXPECT_FALSE(ParseInteger32(text, value)) << '"' << text << '"';
    EXPECT_EQ(value, 99) << text;
  }
}

}  // namespace
}  // namespace platform
