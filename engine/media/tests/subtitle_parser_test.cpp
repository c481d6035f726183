#include "engine/media/subtitle_parser.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qor::media {
namespace {

TEST(SubtitleTimestamp, ReadsHoursMinutesSecondsAndMillisecondsAsWritten) {
  const struct {
    const char* text;
    std::int64_t ms;
  } cases[] = {
      {"00:01:02,345", 62345}, {"00:01:02.345", 62345}, {"01:02.345", 62345}, {"1:02,5", 62005},
      {"00:00:01", 0},         {"12", 0},               {"01:00:00,000", 3600000}, {"00:00:01,1234", 2234},
      {"x:y:z", 0},
      {"-00:00:05,000", 5000},
      // Numbers or totals beyond 64 bits are unreadable, never wrapped.
      {"00:99999999999999999999:00,000", 0},
      {"00:153722867280912930:00,000", 0},
      {"2562047788016:00:00,000", 0},
      {"2562047788015:00:00,000", 9223372036854000000},
      {"00:00:00,9223372036854775807", 9223372036854775807},
      {"00:00:00,-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"00:00:01,9223372036854775807", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parseSubtitleTimestamp(c.text), c.ms) << c.text;
}

TEST(SubtitleCaptionText, DropsMarkupDescriptionsAndSpeakers) {
  const struct {
    const char* text;
    const char* caption;
  } cases[] = {
      {"<i>Hello</i> {\\an8}world", "Hello world"},
      {"(laughs) Yes [music]", "Yes"},
      {"(laughs)", ""},
      {"JOHN: Hello", "Hello"},
      {"Hello. JOHN: Hi", "Hello. Hi"},
      {"Well Said JOHN: ok", "ok"},
      {"Well said JOHN: ok", "Well said JOHN: ok"},
      {"He said: no", "He said: no"},
      {"JOHN:Hello", ":Hello"},
      // A name holds a letter: the digits of a time name no one.
      {"Time: 10:30", "10:30"},
      {"10:30 train", "10:30 train"},
      {"At 5, 10:30 sharp", "At 5, 10:30 sharp"},
      {"\u00c9LODIE: Salut", "Salut"},
      {"  many    spaces  ", "many spaces"},
      {"<b unclosed", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(extractCaptionText(c.text, false, false), c.caption) << c.text;
  EXPECT_EQ(extractCaptionText("(laughs) JOHN: Hi", true, true), "(laughs) JOHN: Hi");
}

std::vector<SubtitleEntry> parse(const std::string& text) { return parseSubtitles(text); }

TEST(SubRipParser, ReadsCuesWithWindowsLineEndsAndJoinsTheirLines) {
  const auto entries = parse(
      "1\r\n00:00:01,000 --> 00:00:04,000\r\nFirst line\r\nsecond line\r\n\r\n"
      "2\r\n00:00:05,500 --> 00:00:06,000\r\n<i>Two</i>\r\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].index, 1);
  EXPECT_EQ(entries[0].startMs, 1000);
  EXPECT_EQ(entries[0].endMs, 4000);
  EXPECT_EQ(entries[0].text, "First line second line");
  EXPECT_EQ(entries[1].startMs, 5500);
  EXPECT_EQ(entries[1].captionText, "Two");
}

TEST(SubRipParser, ReadsWebVTTCuesWithoutIdentifiersAndIgnoresCueSettings) {
  const auto entries = parse(
      "WEBVTT\n\n00:00:01.000 --> 00:00:04.000 align:start\nHello\n\n00:00:05.000 --> 00:00:06.000\nBye\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].index, 1);
  EXPECT_EQ(entries[1].index, 2);
  EXPECT_EQ(entries[0].endMs, 4000);
  EXPECT_EQ(entries[1].captionText, "Bye");
}

TEST(SubRipParser, EdgeCasesOfBlocks) {
  // A cue without text before a blank line is kept; one at the very end is
  // not; two blank lines give no extra cue; a negative index is never kept.
  auto entries = parse("1\n00:00:01,000 --> 00:00:02,000\n\n\n2\n00:00:03,000 --> 00:00:04,000\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, "");
  EXPECT_TRUE(parse("-3\n00:00:01,000 --> 00:00:02,000\nhidden\n\n").empty());
  // A second timing line is glued to the first: its start decides.
  entries = parse("1\n00:00:01,000 --> 00:00:02,000\n00:00:03,000 --> 00:00:04,000\nText\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].startMs, 1000);
  EXPECT_EQ(entries[0].endMs, 2000);
  EXPECT_EQ(entries[0].text, "Text");
  EXPECT_TRUE(parse("").empty());
}

TEST(SubRipParser, SkipsCommentStyleAndRegionBlocks) {
  const auto entries = parse(
      "WEBVTT\n\nSTYLE\n::cue {\n  color: red;\n}\n\nREGION\nid:left width:40%\n\nNOTE\tshort\n\n"
      "NOTE a longer\ncomment\n\n00:00:01.000 --> 00:00:02.000\nHello\n\nNOTES\n00:00:03.000 --> 00:00:04.000\nKept\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].index, 1);
  EXPECT_EQ(entries[0].startMs, 1000);
  EXPECT_EQ(entries[0].captionText, "Hello");
  // A line that only begins like a keyword is an identifier.
  EXPECT_EQ(entries[1].startMs, 3000);
  EXPECT_EQ(entries[1].captionText, "Kept");
}

// A WebVTT cue writes "&", "<" and ">" as character references, which the
// text shown reads as the characters they name; a SubRip cue has none, and
// shows what it holds.
TEST(SubRipParser, ShowsTheCharactersThatAWebVTTCuesReferencesName) {
  const struct {
    const char* cue;
    const char* webvtt;
    const char* subrip;
  } cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry", "Tom &amp; Jerry"},
      {"&lt;i&gt;not mark-up&lt;/i&gt; <i>mark-up</i>", "<i>not mark-up</i> mark-up",
       "&lt;i&gt;not mark-up&lt;/i&gt; mark-up"},
      {"a&nbsp;b &lrm;c&rlm;", "a\u00a0b \u200ec\u200f", "a&nbsp;b &lrm;c&rlm;"},
      {"&#233;t&#xE9; &#x1F600;", "\u00e9t\u00e9 \U0001F600", "&#233;t&#xE9; &#x1F600;"},
      // Not references: left as written.
      {"AT&T &unknown; &amp &#; &#xZZ; &", "AT&T &unknown; &amp &#; &#xZZ; &", "AT&T &unknown; &amp &#; &#xZZ; &"},
      // What names no character shows the replacement character.
      {"&#0; &#xD800; &#x110000; &#99999999999;", "\ufffd \ufffd \ufffd \ufffd",
       "&#0; &#xD800; &#x110000; &#99999999999;"},
      // A cue of nothing but a description shows it, its references read too.
      {"(Tom &amp; Jerry)", "(Tom & Jerry)", "(Tom &amp; Jerry)"},
  };
  for (const auto& c : cases) {
    const std::string cue = std::string("00:00:01.000 --> 00:00:02.000\n") + c.cue + "\n";
    const auto webvtt = parse("WEBVTT\n\n" + cue);
    const auto subrip = parse("1\n" + cue);
    ASSERT_EQ(webvtt.size(), 1u) << c.cue;
    ASSERT_EQ(subrip.size(), 1u) << c.cue;
    EXPECT_EQ(captionTextToShow(webvtt[0]), c.webvtt) << c.cue;
    EXPECT_EQ(captionTextToShow(subrip[0]), c.subrip) << c.cue;
    // The text as read keeps its references.
    EXPECT_EQ(webvtt[0].text, c.cue);
  }
}

TEST(SubRipParser, IndexesBeyond32BitsAreUnreadable) {
  const auto entries = parse("4294967297\n00:00:01,000 --> 00:00:02,000\nA\n\n-2147483648\n00:00:01,000 --> 00:00:02,000\nB\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].index, 0);
  EXPECT_EQ(entries[0].captionText, "A");
}

TEST(SubRipParser, CountsCuesBeyondTheMostKept) {
  std::string text;
  for (int i = 1; i <= 5; ++i) text += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nCue\n\n";
  const ParsedSubtitles parsed = parseSubtitles(text, 2);
  EXPECT_EQ(parsed.cueCount, 5u);
  ASSERT_EQ(parsed.entries.size(), 2u);
  EXPECT_EQ(parsed.entries[1].index, 2);
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(std::uint8_t(v));
  return out;
}

TEST(SubtitleDecoding, FollowsTheByteOrderMark) {
  EXPECT_EQ(decodeSubtitleText(bytes({0xEF, 0xBB, 0xBF, 'h', 'i'})).value(), "hi");
  EXPECT_EQ(decodeSubtitleText(bytes({0xFF, 0xFE, 'h', 0, 0xE9, 0, 'x'})).value(), "h\xC3\xA9");
  EXPECT_EQ(decodeSubtitleText(bytes({0xFE, 0xFF, 0, 'h', 0xD8, 0x3D, 0xDE, 0x00})).value(), "h\xF0\x9F\x98\x80");
  EXPECT_EQ(decodeSubtitleText(bytes({0xFE, 0xFF, 0xDC, 0x00, 0, 'a'})).value(), "\xEF\xBF\xBD" "a");
  const auto odd = decodeSubtitleText(bytes({0xFE, 0xFF, 0, 'h', 0}));
  ASSERT_FALSE(odd.hasValue());
  EXPECT_EQ(odd.error().id(), "UTILS.CAPTION_UTF16_INVALID_SIZE");
  EXPECT_EQ(decodeSubtitleText(bytes({'a', 'b'})).value(), "ab");
}

TEST(SubtitleParser, LongInputsStayLinear) {
  // Colons and arrows by the hundred thousand: the walk must not go back
  // over the text for each of them.
  std::string text = "1\n00:00:01,000 --> 00:00:02,000\nx a";
  for (int i = 0; i < 50000; ++i) text += ":a";
  text += "\n2\n";
  for (int i = 0; i < 100000; ++i) text += "-->\n";
  const auto entries = parse(text);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].captionText.size(), 3u + 100000u + 2u);  // "x a", the pairs, " 2"
}

}  // namespace
}  // namespace qor::media
