/*
 * Checks the cut that echoedValue makes in long texts, first on the function itself and then
 * through the message and hint an Error builds. A value of up to 200 characters comes back as it
 * is, a longer one as its first 200 plus an ellipsis. The stored parameter stays whole, and a list
 * of keys made by the engine is exempt from the cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/result/echoed_value.h"
#include "engine/result/result.h"

namespace qor {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(EchoedValue, CutsLongValuesAtACharacterBoundary) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::string ellipsis = "\u2026";
  const Case cases[] = {
      {"", ""},
      {"short", "short"},
      {repeat("a", 200), repeat("a", 200)},
      {repeat("a", 201), repeat("a", 200) + ellipsis},
      {repeat("a", 10 << 20), repeat("a", 200) + ellipsis},
      // Two-byte and four-byte characters count as one each.
      {repeat("\u00e9", 300), repeat("\u00e9", 200) + ellipsis},
      {repeat("\U0001F600", 201), repeat("\U0001F600", 200) + ellipsis},
      // A lead byte without its continuation counts as one character.
      {repeat("\xC3", 250), repeat("\xC3", 200) + ellipsis},
      {repeat("a", 199) + "\u00e9\u00e9", repeat("a", 199) + "\u00e9" + ellipsis},
  };
  // The inputs all differ in byte length, so the size printed with a failure names its row: 600 is
  // the two-byte case, 804 the four-byte one.
  for (const Case& c : cases) EXPECT_EQ(echoedValue(c.input), c.expected) << c.input.size();
}

TEST(EchoedValue, ErrorMessagesEchoLongParametersCut) {
  const std::string huge(1 << 20, 'x');
  Error error(ErrorId::UTILS_URI_PARSE_FAILED, {{"uri", huge}});
  EXPECT_EQ(error.getMessage(), "Failed to parse URI: " + std::string(200, 'x') + "\u2026\n");
  // The cut value takes 203 bytes, 200 for the letters and 3 for the ellipsis, which leaves ample
  // room for the hint's own words.
  EXPECT_LT(error.entries()[0].info.hint.size(), 400u);
  // The parameter itself is kept whole for code that reads it.
  EXPECT_EQ(std::get<std::string>(error.entries()[0].info.params.at("uri")).size(), huge.size());
}

TEST(EchoedValue, ListsTheEngineMakesAreNotCut) {
  std::string keys;
  // The list comes to 628 characters, well over 200, so a cut would show.
  for (int i = 0; i < 40; ++i) keys += (i ? ", \"" : "\"") + std::string("key/number") + std::to_string(i) + "\"";
  const std::string hugeKey(1000, 'k');
  Error error(ErrorId::BLOCK_PROPERTY_NOT_FOUND_WITH_HINT, {{"prefix", hugeKey}, {"properties", keys}});
  const std::string message = error.getMessage();
  EXPECT_NE(message.find(keys + ".\n"), std::string::npos) << message;
  // The value from outside beside it is still cut.
  EXPECT_EQ(message.find(hugeKey), std::string::npos);
  EXPECT_NE(message.find(std::string(200, 'k') + "\u2026"), std::string::npos);
}

}  // namespace
}  // namespace qor
