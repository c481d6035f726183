#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <string>

#include "engine/utils/emoji.h"

namespace qor::utils {
namespace {

TEST(IsEmoji, GraphemeClusters) {
  struct Case {
    const char* utf8;
    bool expected;
  };
  const Case cases[] = {
      {"\xF0\x9F\x98\x80", true},                                          // grinning face
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", true},                          // thumbs up, skin tone
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", true},  // family (ZWJ)
      {"1\xEF\xB8\x8F\xE2\x83\xA3", true},                                 // keycap one
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", true},                          // flag pair
      {"\xE2\x98\xBA", true},                                              // smiling face, text style
      {"\xE2\x9D\xA4\xEF\xB8\x8F", true},                                  // red heart with selector
      {"\xC2\xA9", false},                                                 // copyright sign (Latin-1)
      {"\xC2\xAE", false},                                                 // registered sign (Latin-1)
      {"\xE2\x84\xA2", false},                                             // trade mark sign (letterlike)
      {"\xE2\x84\xB9", false},                                             // information source (letterlike)
      {"A", false},
      {"#", false},
      {"1", false},
      {" ", false},
      {"", false},
      {"\xC3\xA9", false},                                                 // e acute
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isEmoji(icu::UnicodeString::fromUTF8(c.utf8)), c.expected) << c.utf8;
  }
}

}  // namespace
}  // namespace qor::utils
