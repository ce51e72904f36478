/*
 * Parameterised tests of ParseInteger32: each case gives a text and either the 32-bit value it
 * must read or nothing, and the single test body checks both the returned flag and that a refused
 * text leaves the output value as it was. The decimal and the hexadecimal suites share that body.
 */
#include "platform/IntegerText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace platform {
namespace {

using namespace std::string_view_literals;

struct IntegerCase {
  std::string_view text;
  std::optional<std::int32_t> expected;  // nothing: the text is refused
};

class ParseInteger32Test : public testing::TestWithParam<IntegerCase> {};

TEST_P(ParseInteger32Test, ReadsWholeTextOrLeavesValueUntouched) {
  const IntegerCase& c = GetParam();
  // 777 is a value no case expects, so finding it after a refusal shows the refused text wrote
  // nothing.
  std::int32_t value = 777;
  bool ok = ParseInteger32(c.text, value);
  EXPECT_EQ(ok, c.expected.has_value());
  EXPECT_EQ(value, c.expected.value_or(777));
}

// Leading spaces are skipped, but a leading TAB, a trailing space, an embedded NUL or a decimal
// point is refused; the range is exactly -2147483648 to 2147483647, and one past either end fails.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseInteger32Test,
    testing::Values(
        IntegerCase{"12", 12}, IntegerCase{" 12", 12}, IntegerCase{"   -5", -5},
        IntegerCase{"-5", -5}, IntegerCase{"+7", 7}, IntegerCase{"0012", 12}, IntegerCase{"0", 0},
        IntegerCase{"-0", 0}, IntegerCase{"2147483647", 2147483647},
        IntegerCase{"-2147483648", -2147483647 - 1}, IntegerCase{"2147483648", std::nullopt},
        IntegerCase{"-2147483649", std::nullopt}, IntegerCase{"99999999999", std::nullopt},
        IntegerCase{"12abc", std::nullopt}, IntegerCase{"12 ", std::nullopt},
        IntegerCase{"1 2", std::nullopt}, IntegerCase{"", std::nullopt},
        IntegerCase{"   ", std::nullopt}, IntegerCase{"-", std::nullopt},
        IntegerCase{"+", std::nullopt}, IntegerCase{"+-1", std::nullopt},
        IntegerCase{"- 5", std::nullopt}, IntegerCase{"\t12", std::nullopt},
        IntegerCase{"12\0"sv, std::nullopt}, IntegerCase{"1.0", std::nullopt}));

// Hex digits after $, x, X, 0x or 0X may fill all 32 bits, so $80000000 reads as the minimum and
// $FFFFFFFF as -1, and a leading minus then negates that, so -$FFFFFFFF gives 1. Leading zeros, as
// in $000000001F, are accepted, but a value past 32 bits, as in $100000000, is refused.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, ParseInteger32Test,
    testing::Values(IntegerCase{"$1F", 31}, IntegerCase{"$1f", 31}, IntegerCase{"x1F", 31},
                    IntegerCase{"X1F", 31}, IntegerCase{"0x10", 16}, IntegerCase{"0X10", 16},
                    IntegerCase{" $10", 16}, IntegerCase{"-$1F", -31}, IntegerCase{"+0x1F", 31},
                    IntegerCase{"$7FFFFFFF", 2147483647}, IntegerCase{"$80000000", -2147483647 - 1},
                    IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"-$FFFFFFFF", 1},
                    IntegerCase{"$000000001F", 31}, IntegerCase{"$100000000", std::nullopt},
                    IntegerCase{"$-1", std::nullopt}, IntegerCase{"$", std::nullopt},
                    IntegerCase{"0x", std::nullopt}, IntegerCase{"$G", std::nullopt},
                    IntegerCase{"$1F ", std::nullopt}, IntegerCase{"00x10", std::nullopt},
                    IntegerCase{"$$1", std::nullopt}));

}  // namespace
}  // namespace platform
