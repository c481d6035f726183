/*
 * Runs a table of UTF-8 strings through sanitizeEmojiVariationSelectors, with one text engine for
 * all rows, and compares the output byte for byte, so rows whose input equals the expected text
 * pin down what must stay untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/emoji_variation_selectors.h"
#include "engine/text/tests/text_fixture.h"

namespace qor::utils {
namespace {

TEST(SanitizeEmojiVariationSelectors, DropsOnlySelectorsThatKeepAnEmojiFromBeingOne) {
  text::testing::TextEngine engine;
  struct Case {
    std::string input;
    std::string expected;
    // Printed on failure, since the escaped bytes alone hardly tell which row broke.
    const char* what;
  };
  // EF B8 8E is U+FE0E (text selector) and EF B8 8F is U+FE0F (emoji selector). Some literals are
  // split, as in "\x8E" "cd", because a hex escape takes every hex digit after it: unsplit, it
  // would read as \x8Ecd.
  const std::vector<Case> cases = {
      {"\xF0\x9F\x98\x80\xEF\xB8\x8E", "\xF0\x9F\x98\x80", "grinning face, text selector"},
      {"\xF0\x9F\x98\x80\xEF\xB8\x8F", "\xF0\x9F\x98\x80", "grinning face, emoji selector (no RGI sequence)"},
      {"\xC2\xA9\xEF\xB8\x8F", "\xC2\xA9\xEF\xB8\x8F", "copyright sign with emoji selector (RGI)"},
      {"\xC2\xA9\xEF\xB8\x8E", "\xC2\xA9\xEF\xB8\x8E", "copyright sign with text selector (no emoji either way)"},
      {"\xE2\x98\xBA\xEF\xB8\x8E", "\xE2\x98\xBA", "white smiling face, text selector"},
      {"\xE2\x9D\xA4\xEF\xB8\x8F", "\xE2\x9D\xA4\xEF\xB8\x8F", "heavy black heart with emoji selector (RGI)"},
      {"A\xEF\xB8\x8E", "A\xEF\xB8\x8E", "a letter with a selector"},
      {"\xF0\x9F\x98\x80\xF3\xA0\x84\x80", "\xF0\x9F\x98\x80\xF3\xA0\x84\x80",
       "a supplementary selector is never dropped"},
      {"ab\xF0\x9F\x98\x80\xEF\xB8\x8E" "cd\xE2\x98\xBA\xEF\xB8\x8E!", "ab\xF0\x9F\x98\x80" "cd\xE2\x98\xBA!",
       "each cluster on its own"},
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "modifier sequence"},
      {"Hello, w\xC3\xB6rld \xE2\x9C\x93", "Hello, w\xC3\xB6rld \xE2\x9C\x93", "no selectors"},
      {"", "", "empty"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b", "ill-formed bytes become U+FFFD"},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    EXPECT_EQ(sanitizeEmojiVariationSelectors(*engine.text, c.input), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace qor::utils
