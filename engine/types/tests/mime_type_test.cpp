/*
 * Pins the table that ties media type numbers to their names, file extensions and alternative
 * names. The first three tests check chosen rows and inputs that must find nothing, one for each
 * lookup function. The last goes from number to name and back over the whole range 20 to 261, so a
 * gap or a shared name there shows up.
 */
#include <gtest/gtest.h>

#include "engine/types/mime_type.h"

namespace qor::types {
namespace {

// Lets the tables hold numbers that stand for no type, such as 19, 262 or -1.
MimeType number(int value) { return static_cast<MimeType>(value); }

TEST(MimeType, NameOfNumber) {
  struct Case {
    int value;
    std::string text;
  };
  // The unknown cases lie on both sides of the named ranges: 10 follows 9, 19 comes just before
  // 20, and 262 just after 261.
  for (const auto& c : std::vector<Case>{{56, "application/json"},
                                         {192, "image/jpeg"},
                                         {5, "application/qor-scene-string"},
                                         {9, "application/qor-template-string"},
                                         {152, "application/x-subrip"},
                                         {162, "audio/mp4"},
                                         {174, "font/woff"},
                                         {20, "application/andrew-inset"},
                                         {261, "video/matroska"},
                                         {0, "unknown"},
                                         {4, "unknown"},
                                         {10, "unknown"},
                                         {19, "unknown"},
                                         {262, "unknown"},
                                         {-1, "unknown"}}) {
    EXPECT_EQ(mimeTypeToString(number(c.value)), c.text) << c.value;
  }
}

TEST(MimeType, NumberOfExtension) {
  struct Case {
    std::string extension;
    int value;
  };
  // Several extensions may share a number, as jpg and jpeg do. The star in "*mp3" is part of the
  // key: it finds 161, while "mp3" finds 163.
  for (const auto& c : std::vector<Case>{{"jpg", 192},  {"jpeg", 192},   {"json", 56},  {"map", 56},   {"wav", 167},
                                         {"m4a", 162},  {"zip", 156},    {"srt", 152},  {"buffer", 79}, {"scene", 5},
                                         {"blocks", 7}, {"template", 9}, {"mp3", 163},  {"*mp3", 161}, {"3gpp", 247},
                                         {"mkv", 261},  {"svgz", 198},   {"xml", 146},  {"woff2", 175}}) {
    auto found = mimeTypeFromExtension(c.extension);
    // Ends the test on a miss, because reading an empty optional is undefined.
    ASSERT_TRUE(found.has_value()) << c.extension;
    EXPECT_EQ(*found, number(c.value)) << c.extension;
  }
  // The lookup is exact: capitals, a leading dot or a trailing space find nothing, so callers must
  // prepare the extension first.
  for (const char* missing : {"MP3", ".mp3", "", "jpg ", "unknown"}) {
    EXPECT_FALSE(mimeTypeFromExtension(missing).has_value()) << missing;
  }
}

TEST(MimeType, NumberOfText) {
  struct Case {
    std::string text;
    int value;
  };
  // Alternative names lead to the same number as the main one: audio/x-m4a gives 162, whose own
  // name is audio/mp4.
  for (const auto& c : std::vector<Case>{{"audio/mp4", 162},
                                         {"audio/x-m4a", 162},
                                         {"font/woff", 174},
                                         {"application/font-woff", 174},
                                         {"application/font-woff2", 175},
                                         {"text/srt", 237},
                                         {"application/qor-blocks-archive", 8},
                                         {"video/webm", 260}}) {
    auto found = mimeTypeFromString(c.text);
    ASSERT_TRUE(found.has_value()) << c.text;
    EXPECT_EQ(*found, number(c.value)) << c.text;
  }
  // Parameters and spaces aren't stripped. "unknown" is what a number without a row is called, yet
  // it can't be looked up.
  for (const char* missing : {"IMAGE/PNG", "text/plain; charset=utf-8", " image/png", "unknown", ""}) {
    EXPECT_FALSE(mimeTypeFromString(missing).has_value()) << missing;
  }
}

TEST(MimeType, EveryNamedNumberHasARowAndRoundTrips) {
  // If two numbers had the same name, the lookup back could return just one of them, and the other
  // would fail here.
  for (int value = 20; value <= 261; ++value) {
    const auto text = mimeTypeToString(number(value));
    ASSERT_NE(text, "unknown") << value;
    auto back = mimeTypeFromString(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, number(value)) << text;
  }
}

}  // namespace
}  // namespace qor::types
