/*
 * Checks the conversions between UTF-8 and UTF-16. Well-formed text converts both ways without
 * loss. IsUtf8 and Utf16FromUtf8 refuse malformed, overlong, surrogate and out-of-range UTF-8, the
 * latter giving nullopt. Utf8FromUtf16 refuses a surrogate that has no pair.
 */
#include "platform/Utf16Text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace platform {
namespace {

// Well-formed UTF-8 and its UTF-16 form, the edges of every sequence length included.
const std::pair<std::string, std::u16string> kWellFormed[] = {
    {"", u""},
    {"index.htm", u"index.htm"},
    {"\x7F", u"\u007F"},
    {"\xC2\x80", u"\u0080"},
    {"caf\xC3\xA9.txt", u"caf\u00E9.txt"},
    {"\xC5\x81\xC3\xB3\x64\xC5\xBA", u"\u0141\u00F3d\u017A"},  // outside code page 1252
    {"\xDF\xBF", u"\u07FF"},
    {"\xE0\xA0\x80", u"\u0800"},
    {"\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
    {"\xED\x9F\xBF", u"\uD7FF"},
    {"\xEE\x80\x80", u"\uE000"},
    {"\xEF\xBF\xBF", u"\uFFFF"},
    {"\xF0\x90\x80\x80", u"\U00010000"},
    {"\xF0\x9F\x93\xB7.jpg", u"\U0001F4F7.jpg"},
    {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
};

TEST(Utf16Text, ConvertsWellFormedUtf8BothWays) {
  // Every pair is checked in both directions, so each conversion must give back exactly the other
  // form.
  for (const auto& [utf8, utf16] : kWellFormed) {
    SCOPED_TRACE(utf8);
    EXPECT_TRUE(IsUtf8(utf8));
    EXPECT_EQ(Utf16FromUtf8(utf8), utf16);
    EXPECT_EQ(Utf8FromUtf16(utf16), utf8);
  }
}

// Anything else gives no name: other bytes spelling "/" or "." must not pass byte-level rules.
TEST(Utf16Text, RefusesEverythingButWellFormedUtf8) {
  // Each row is one kind of malformed input, labelled with its reason so that a failure names the
  // case.
  const std::pair<std::string, const char*> cases[] = {
      {"caf\xE9.txt", "Latin-1"},
      {"\x80", "stray continuation byte"},
      {"\xC0\xAF", "overlong slash, two bytes"},
      {"\xC1\xBF", "overlong, two bytes"},
      {"\xE0\x80\xAF", "overlong slash, three bytes"},
      {"\xE0\x9F\xBF", "overlong, three bytes"},
      {"\xF0\x80\x80\xAE", "overlong dot, four bytes"},
      {"\xF0\x8F\xBF\xBF", "overlong, four bytes"},
      {"\xED\xA0\x80", "high surrogate"},
      {"\xED\xBF\xBF", "low surrogate"},
      {"\xED\xA0\xBD\xED\xB3\xB7", "surrogate pair"},
      {"\xF4\x90\x80\x80", "above U+10FFFF"},
      {"\xF5\x80\x80\x80", "lead byte F5"},
      {"\xFF", "byte FF"},
      {"a\xC3", "cut after the lead byte"},
      {"\xE6\x97", "cut in three bytes"},
      {"\xF0\x9F\x93", "cut in four bytes"},
      {"\xC3(", "ASCII for a continuation byte"},
      {"\xE6\x97(", "ASCII for the last continuation byte"},
      {"\xC3\xA9\xA9", "one continuation byte too many"},
  };
  for (const auto& [bytes, why] : cases) {
    SCOPED_TRACE(why);
    // IsUtf8 and Utf16FromUtf8 must agree on every rejected input.
    EXPECT_FALSE(IsUtf8(bytes));
    EXPECT_EQ(Utf16FromUtf8(bytes), std::nullopt);
  }
}

TEST(Utf16Text, RefusesASurrogateWithoutItsPair) {
  // The cases are a lone high surrogate, a lone low one, a low one after a letter, a high one
  // followed by a letter, and a low one placed before a high one.
  for (const std::u16string& text :
       {std::u16string(1, u'\xD800'), std::u16string(1, u'\xDFFF'),
        u"a" + std::u16string(1, u'\xDC00'), std::u16string{u'\xD83D', u'a'},
        std::u16string{u'\xDCF7', u'\xD83D'}}) {
    EXPECT_EQ(Utf8FromUtf16(text), std::nullopt);
  }
}

}  // namespace
}  // namespace platform
