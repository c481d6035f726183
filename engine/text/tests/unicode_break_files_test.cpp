// Unicode's own line and grapheme break test files (Debian's unicode-data,
// which scripts/setup.sh installs) through the break analyses and through
// the line layout, in a frame narrower than any text so that every line
// break opportunity, and with word breaking every grapheme boundary, starts
// a line.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/grapheme_boundary_memo.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_breaks.h"

namespace qor::text {
namespace {

using testing::kDejaVu;
using testing::oneRun;
using testing::TextEngine;

const char* const kLineBreakFile = "/usr/share/unicode/auxiliary/LineBreakTest.txt";
const char* const kGraphemeBreakFile = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";

// Narrower than any text, even one of no width: every word wraps.
constexpr float kNarrowerThanAnything = -1.0f;

// One line of a test file: the code points, their UTF-8 text, the byte
// offset of each code point and the byte offsets after 0 where the file
// puts a break (the end of the text is always one).
struct BreakCase {
  int lineNumber = 0;
  std::vector<UChar32> codePoints;
  std::vector<std::int32_t> offsets;
  std::string text;
  std::vector<std::int32_t> breaks;
};

std::vector<BreakCase> readBreakFile(const char* path) {
  std::vector<BreakCase> cases;
  std::ifstream in(path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream fields(line.substr(0, line.find('#')));
    BreakCase c;
    c.lineNumber = number;
    for (std::string field; fields >> field;) {
      if (field == "\xC3\xB7") {  // ÷
        if (!c.text.empty()) c.breaks.push_back(std::int32_t(c.text.size()));
      } else if (field != "\xC3\x97") {  // not ×: a code point
        const auto cp = UChar32(std::stoul(field, nullptr, 16));
        char bytes[U8_MAX_LENGTH];
        std::int32_t length = 0;
        [[maybe_unused]] UBool error = false;
        U8_APPEND(bytes, length, U8_MAX_LENGTH, cp, error);
        c.codePoints.push_back(cp);
        c.offsets.push_back(std::int32_t(c.text.size()));
        c.text.append(bytes, std::size_t(length));
      }
    }
    if (!c.codePoints.empty()) cases.push_back(std::move(c));
  }
  return cases;
}

std::string describe(const BreakCase& c, const std::vector<std::int32_t>& got) {
  std::string out = "line " + std::to_string(c.lineNumber) + ":";
  char hex[16];
  for (const UChar32 cp : c.codePoints) {
    std::snprintf(hex, sizeof hex, " %04X", unsigned(cp));
    out += hex;
  }
  auto list = [](const std::vector<std::int32_t>& v) {
    std::string s;
    for (const std::int32_t b : v) s += " " + std::to_string(b);
    return s;
  };
  return out + "; expected breaks at" + list(c.breaks) + ", got" + list(got);
}

// Runs `got` over every case and reports the cases whose breaks differ from
// `expected` (the first few in full).
void expectEveryCase(const std::vector<BreakCase>& cases, std::size_t atLeast,
                     const std::function<std::vector<std::int32_t>(const BreakCase&)>& expected,
                     const std::function<std::vector<std::int32_t>(const BreakCase&)>& got) {
  ASSERT_GE(cases.size(), atLeast) << "the break test files come with unicode-data (scripts/setup.sh)";
  int differing = 0;
  for (const BreakCase& c : cases) {
    BreakCase want = c;
    want.breaks = expected(c);
    const std::vector<std::int32_t> found = got(c);
    if (found == want.breaks) continue;
    if (++differing <= 12) ADD_FAILURE() << describe(want, found);
  }
  EXPECT_EQ(differing, 0) << "cases that differ, of " << cases.size();
}

std::vector<std::int32_t> breaksOf(const std::vector<std::uint8_t>& codes) {
  std::vector<std::int32_t> breaks;
  for (std::size_t i = 0; i + 1 < codes.size(); ++i) {
    if (codes[i] == kBreakMandatory || codes[i] == kBreakAllowed) breaks.push_back(std::int32_t(i + 1));
  }
  const auto end = std::int32_t(codes.size() - 1);
  if (breaks.empty() || breaks.back() != end) breaks.push_back(end);
  return breaks;
}

bool contains(const std::vector<std::int32_t>& sorted, std::int32_t value) {
  return std::binary_search(sorted.begin(), sorted.end(), value);
}

int lineClass(UChar32 cp) { return u_getIntPropertyValue(cp, UCHAR_LINE_BREAK); }

// The code point before code point k, marks (CM, ZWJ) skipped; -1 when none.
int baseBefore(const BreakCase& c, std::size_t k) {
  while (k > 0) {
    --k;
    const int lb = lineClass(c.codePoints[k]);
    if (lb != U_LB_COMBINING_MARK && lb != U_LB_ZWJ) return int(k);
  }
  return -1;
}

// The file's line breaks with the three differences of ICU's line rules,
// which we break with, where they refine the default rules for numbers and
// hyphens: an infix separator before a digit begins a number (".35": no
// break between them, and a break before them after a space), and a hyphen
// that begins the text stays with the letter after it.
std::vector<std::int32_t> icuLineBreaks(const BreakCase& c) {
  std::vector<std::int32_t> breaks;
  const std::size_t n = c.codePoints.size();
  for (std::size_t k = 1; k < n; ++k) {
    const int before = baseBefore(c, k);
    const int left = before < 0 ? -1 : lineClass(c.codePoints[std::size_t(before)]);
    const int right = lineClass(c.codePoints[k]);
    const bool letter = right == U_LB_ALPHABETIC || right == U_LB_AMBIGUOUS || right == U_LB_COMPLEX_CONTEXT ||
                        right == U_LB_UNKNOWN;
    const bool hyphen = left == U_LB_HYPHEN || (before >= 0 && c.codePoints[std::size_t(before)] == 0x2010);
    const int after = k + 1 < n ? lineClass(c.codePoints[k + 1]) : -1;
    if (left == U_LB_INFIX_NUMERIC && right == U_LB_NUMERIC) continue;
    if (before == 0 && hyphen && letter) continue;
    const bool numberAfterSpace =
        right == U_LB_INFIX_NUMERIC && after == U_LB_NUMERIC && lineClass(c.codePoints[k - 1]) == U_LB_SPACE;
    if (numberAfterSpace || contains(c.breaks, c.offsets[k])) breaks.push_back(c.offsets[k]);
  }
  breaks.push_back(std::int32_t(c.text.size()));
  return breaks;
}

// The byte offsets after 0 where a line of the text laid out in a frame
// narrower than anything starts, and the end of the text.
std::vector<std::int32_t> lineStarts(TextEngine& engine, const std::string& text, bool wordBreaking) {
  TextShapingRequest request = oneRun(text, kDejaVu, 20);
  request.runs[0].style.finalPass = wordBreaking;  // long words break on the final pass
  const ShapedTextBlock block = engine.layout(request, {kNarrowerThanAnything, 1000000.0f});
  std::vector<std::int32_t> starts;
  for (std::size_t i = 1; i < block.lines.size(); ++i) {
    if (block.lines[i].textStart < std::int32_t(text.size())) starts.push_back(block.lines[i].textStart);
  }
  starts.push_back(std::int32_t(text.size()));
  return starts;
}

TEST(UnicodeBreakFiles, LineBreakOpportunitiesAreTheLineBreakFiles) {
  expectEveryCase(readBreakFile(kLineBreakFile), 7000, icuLineBreaks,
                  [](const BreakCase& c) { return breaksOf(lineBreakCodes(c.text, "en")); });
}

TEST(UnicodeBreakFiles, GraphemeBoundariesAreTheGraphemeBreakFiles) {
  const std::vector<BreakCase> cases = readBreakFile(kGraphemeBreakFile);
  expectEveryCase(cases, 600, [](const BreakCase& c) { return c.breaks; },
                  [](const BreakCase& c) {
                    std::vector<std::int32_t> boundaries = graphemeBoundaries(c.text);
                    boundaries.erase(boundaries.begin());
                    return boundaries;
                  });

  // All cases in one long text, which the memo keeps: a control character
  // between two cases is a cluster of its own.
  std::string joined;
  std::vector<std::int32_t> expected{0};
  for (const BreakCase& c : cases) {
    const auto at = std::int32_t(joined.size());
    for (const std::int32_t b : c.breaks) expected.push_back(at + b);
    joined += c.text + "\x01";
    expected.push_back(std::int32_t(joined.size()));
  }
  ASSERT_GE(joined.size(), GraphemeBoundaryMemo::kMinimumBytes);
  GraphemeBoundaryMemo memo;
  EXPECT_EQ(memo.boundaries(joined), expected);
  EXPECT_EQ(memo.boundaries(joined), expected) << "kept";
}

// Without word breaking a line starts at every break opportunity, except
// inside a grapheme cluster: a cluster never spans two lines (a space with a
// combining mark, a letter with a skin tone modifier).
TEST(UnicodeBreakFiles, LinesStartAtEveryLineBreakOpportunityOutsideGraphemeClusters) {
  TextEngine engine;
  expectEveryCase(
      readBreakFile(kLineBreakFile), 7000,
      [](const BreakCase& c) {
        const std::vector<std::int32_t> clusters = graphemeBoundaries(c.text);
        std::vector<std::int32_t> breaks = icuLineBreaks(c);
        std::erase_if(breaks, [&](std::int32_t b) { return !contains(clusters, b); });
        return breaks;
      },
      [&](const BreakCase& c) { return lineStarts(engine, c.text, false); });
}

// The byte is white space that may end a line without counting in its
// width.
bool hangs(char byte) { return byte == 0 || std::isspace(static_cast<unsigned char>(byte)) != 0; }

// With word breaking a line starts at every grapheme boundary, except inside
// a word where the rest of the word is white space: that hangs at the end of
// the line and never makes a line of its own.
TEST(UnicodeBreakFiles, OverlongWordsBreakAtEveryGraphemeBoundaryBeforeTheirTrailingWhiteSpace) {
  TextEngine engine;
  expectEveryCase(
      readBreakFile(kGraphemeBreakFile), 600,
      [](const BreakCase& c) {
        const std::vector<std::int32_t> opportunities = breaksOf(lineBreakCodes(c.text, "en"));
        std::vector<std::int32_t> breaks = c.breaks;
        const auto wordEnd = [&](std::int32_t b) {
          for (const std::int32_t o : opportunities) {
            if (o > b && contains(c.breaks, o)) return o;
          }
          return std::int32_t(c.text.size());
        };
        std::erase_if(breaks, [&](std::int32_t b) {
          if (contains(opportunities, b)) return false;
          const std::int32_t end = wordEnd(b);
          return b < end && std::all_of(c.text.begin() + b, c.text.begin() + end, hangs);
        });
        return breaks;
      },
      [&](const BreakCase& c) { return lineStarts(engine, c.text, true); });
}

}  // namespace
}  // namespace qor::text
