/*
 * Checks that sanitizeSvg rewrites SVG text so that sizes, references and nested documents stay
 * within limits, refuses what cannot be brought within them, and measures what it passes. Most
 * tests wrap a fragment in a root element of 100 by 100 and search the resulting text for what
 * must be kept or gone. Others read the measurements: the largest text size, the counts of
 * elements and characters, and how far the geometry reaches. The last of these is compared with
 * the extents librsvg computes for the same documents, generated from seeds.
 */
#include <gtest/gtest.h>

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <string_view>

#include "engine/gfx/svg/sanitizer.h"

namespace qor::gfx {
namespace {

// The width of 100 is relied on below: reachPerSize is expected to be reach / 100, and librsvg is
// given a viewport of the same size so that nothing is scaled.
constexpr const char* kOpen = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";

// The body goes in unescaped, so it must be well-formed markup unless a test wants otherwise.
std::string document(const std::string& body) { return kOpen + body + "</svg>"; }

// A refusal is recorded as a failure and gives an empty string, so the searches that follow run on
// empty text and do not dereference a missing result.
std::string passed(const std::string& text) {
  auto result = sanitizeSvg(text);
  EXPECT_TRUE(result.has_value()) << text;
  return result ? result->text : std::string();
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    // The last group may have one or two bytes. n bytes fill n + 1 symbols and the rest is
    // padding: the single byte 0x41 becomes the bits 0x410000 and the text QQ==.
    const std::size_t n = std::min<std::size_t>(3, text.size() - i);
    unsigned bits = 0;
    // The cast matters for bytes from 0x80 on, which as a signed char would spread ones over the
    // bits already collected.
    for (std::size_t k = 0; k < 3; ++k) bits = bits << 8 | (k < n ? static_cast<unsigned char>(text[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(bits >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::string unbase64(const std::string& text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    const std::size_t v = kAlphabet.find(c);
    // Padding is skipped like any other character outside the alphabet, so the count left after
    // the loop tells how many bytes the last group holds.
    if (v == std::string_view::npos) continue;
    bits = bits << 6 | unsigned(v);
    if (++count == 4) {
      for (int k = 2; k >= 0; --k) out += char((bits >> (8 * k)) & 255);
      bits = 0;
      count = 0;
    }
  }
  // A rest of two symbols holds one byte and a rest of three holds two. Shifting by the missing
  // symbols lines the bits up as in a full group: QQ is 1040, shifted left by 12 it is 0x410000,
  // and its top byte is 0x41. With nothing left the loop does not run.
  for (int k = 0; k < count - 1; ++k) out += char((bits << (6 * (4 - count))) >> (16 - 8 * k) & 255);
  return out;
}

TEST(SvgSanitizerTest, LimitsAttributesAndStyleDeclarations) {
  struct Case {
    // The rows spell the same oversized value in different ways: as an attribute, in a style
    // declaration, in the font shorthand, behind a comment that contains a semicolon, and under an
    // escaped property name. A value that does not read costs the element its attribute but not
    // its place in the document.
    std::string body;
    std::string kept;     // in the result
    // A fragment of the original spelling, chosen so that it cannot occur in the limited result.
    std::string dropped;  // not in the result
  } cases[] = {
      {R"(<text font-size="1e9">A</text>)", R"(font-size="65000")", "1e9"},
      {R"(<text style="font-size:3e8px">A</text>)", "font-size: 65000", "3e8"},
      {R"(<text style="fill:red; font: bold 1e9px serif !important">A</text>)",
       "fill: red; font: bold 65000 serif !important", "1e9"},
      {R"(<text style="font-size:/* ; */5e8em">A</text>)", "font-size: 65000", "5e8"},
      {R"(<text style="font\-size:1e9px">A</text>)", "<text", "1e9"},
      {R"(<text font-size="1e9zz">A</text>)", "<text", "font-size"},
      {R"(<g font-size="1e5"><text font-size="3em" letter-spacing="1e9">A</text></g>)",
       R"(font-size="65000" letter-spacing="1000000")", "3em"},
      {R"(<rect width="1e12" height="1e9%" stroke-width="1e30" rx="10"/>)",
       R"(width="1000000" height="1000000" stroke-width="1000000" rx="10")", "e12"},
      {R"(<filter id="f"><feTurbulence numOctaves="1000000000"/></filter>)", R"(numOctaves="10")", "1000000000"},
  };
  for (const Case& c : cases) {
    const std::string out = passed(document(c.body));
    EXPECT_NE(out.find(c.kept), std::string::npos) << c.body << "\n" << out;
    EXPECT_EQ(out.find(c.dropped), std::string::npos) << c.body << "\n" << out;
  }
}

TEST(SvgSanitizerTest, RemovesStyleSheetsInclusionsAndOtherDocuments) {
  // Encoding hides the text 1e9, so a search for that alone would miss an embedded document that
  // came through. The loop therefore looks for the encoded string as well.
  const std::string inner = base64(document(R"(<text id="t" font-size="1e9">A</text>)"));
  const std::string cases[] = {
      R"(<?xml-stylesheet type="text/css" href="data:text/css,text%7Bfont-size:1e9px%7D"?>)" + document("<text>A</text>"),
      R"(<svg:svg xmlns:svg="http://www.w3.org/2000/svg"><svg:style>text{font-size:1e9px}</svg:style></svg:svg>)",
      document(R"(<xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href="data:text/plain,1e9"/>)"),
      document(R"(<use href="data:image/svg+xml;base64,)" + inner + R"(#t"/>)"),
      document(R"(<rect width="9" height="9" fill="url(data:image/svg+xml;base64,)" + inner + R"(#p) red"/>)"),
      document(R"s(<rect width="9" height="9" style="fill:url('file:///x.svg#p')"/>)s"),
      document(R"(<image width="9" height="9" href="file:///etc/passwd#1e9"/>)"),
  };
  for (const std::string& text : cases) {
    const std::string out = passed(text);
    EXPECT_EQ(out.find("1e9"), std::string::npos) << text << "\n" << out;
    EXPECT_EQ(out.find(inner), std::string::npos) << text << "\n" << out;
    EXPECT_EQ(out.find("passwd"), std::string::npos) << text << "\n" << out;
  }
  // References within the document must survive, or the checks above could be met by removing
  // every reference.
  const std::string local = passed(document(R"s(<rect id="r" width="9" height="9" fill="url(#p)"/><use href="#r"/>)s"));
  EXPECT_NE(local.find(R"s(fill="url(#p)")s"), std::string::npos) << local;
  EXPECT_NE(local.find(R"(href="#r")"), std::string::npos) << local;
}

TEST(SvgSanitizerTest, PassesEmbeddedDocumentsThemselves) {
  const std::string inner = document(R"(<text font-size="1e9">A</text>)");
  // The same document arrives tagged as SVG, without a media type, and percent-encoded. The last
  // two show that the content is recognised even without the tag or base64.
  for (const std::string& uri : {"data:image/svg+xml;base64," + base64(inner), "data:;base64," + base64(inner),
                                 std::string("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'%3E"
                                             "%3Ctext font-size='1e9'%3EA%3C/text%3E%3C/svg%3E")}) {
    const std::string out = passed(document(R"(<image width="9" height="9" href=")" + uri + R"("/>)"));
    // Whatever form went in, the rewritten document comes out as base64 under the SVG type.
    const std::size_t at = out.find("data:image/svg+xml;base64,");
    ASSERT_NE(at, std::string::npos) << out;
    const std::size_t end = out.find('"', at);
    // 26 is the length of the prefix searched for above; the payload runs from there to the
    // closing quote of the attribute.
    const std::string payload = out.substr(at + 26, end - at - 26);
    const std::string nested = unbase64(payload);
    EXPECT_NE(nested.find(R"(font-size="65000")"), std::string::npos) << nested;
  }
  // Neither XML nor a known image format: left out.
  const std::string out = passed(document(R"(<image width="9" height="9" href="data:;base64,H4sIAAAA"/>)"));
  EXPECT_EQ(out.find("href"), std::string::npos) << out;
}

TEST(SvgSanitizerTest, ExpandsInternalEntitiesAndReadsNoExternalOnes) {
  const std::string internal = R"(<!DOCTYPE svg [<!ENTITY size "1e9"><!ENTITY t "<text font-size='&size;'>A</text>">]>)" +
                               document("&t;");
  const std::string out = passed(internal);
  // The size is itself an entity used inside another one, so it can be limited only after both are
  // expanded. The declarations must be gone from the output, or a later reader could expand them
  // again.
  EXPECT_NE(out.find(R"(font-size="65000")"), std::string::npos) << out;
  EXPECT_EQ(out.find("ENTITY"), std::string::npos) << out;
  const std::string external = R"(<!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/passwd">]>)" + document("<text>&x;</text>");
  const auto result = sanitizeSvg(external);
  // Refusing the document and passing it without the file's content are both accepted. On Unix
  // systems that file normally has a line starting with root:, which would show that it was read.
  if (result) {
    EXPECT_EQ(result->text.find("root:"), std::string::npos) << result->text;
  }
}

TEST(SvgSanitizerTest, RefusesWhatOnlyReferencesMakeTooLarge) {
  // Relative sizes grow through <use> instances past the tree's limits.
  std::string chain = R"(<defs><text id="a0" font-size="2em">A</text>)";
  // Each group doubles the size of what it refers to. Any one of them is harmless in the tree, but
  // twenty doublings in a row multiply the size by 2^20, about a million.
  for (int i = 1; i < 20; ++i) {
    chain += "<g id=\"a" + std::to_string(i) + "\" font-size=\"2em\"><use href=\"#a" + std::to_string(i - 1) + "\"/></g>";
  }
  chain += R"(</defs><use href="#a19"/>)";
  EXPECT_FALSE(sanitizeSvg(document(chain)).has_value());
  // A chain of 300 <use> elements, each naming the one before.
  std::string deep = R"(<defs><rect id="u0" width="1" height="1"/>)";
  // Each element names just one other, so only the nesting grows here and the number of instances
  // stays small, unlike in the next case.
  for (int i = 1; i < 300; ++i) deep += "<use id=\"u" + std::to_string(i) + "\" href=\"#u" + std::to_string(i - 1) + "\"/>";
  deep += R"(</defs><use href="#u299"/>)";
  EXPECT_FALSE(sanitizeSvg(document(deep)).has_value());
  // Instances doubling at each of 30 levels.
  std::string laughs = R"(<defs><rect id="l0" width="1" height="1"/>)";
  // Each group shows the one before it twice, so the last leads to 2^29 rectangles, over 500
  // million, from a text of a few kilobytes.
  for (int i = 1; i < 30; ++i) {
    const std::string previous = "#l" + std::to_string(i - 1);
    laughs += "<g id=\"l" + std::to_string(i) + "\"><use href=\"" + previous + "\"/><use href=\"" + previous + "\"/></g>";
  }
  laughs += R"(</defs><use href="#l29"/>)";
  EXPECT_FALSE(sanitizeSvg(document(laughs)).has_value());
  // Dashes finer than their outlines are long: a line of 10^6 cut every
  // 0.01, a dash pattern on a group that <use> elements repeat, text.
  EXPECT_FALSE(sanitizeSvg(document(R"(<path d="M0 0L1e6 1" stroke="red" stroke-dasharray="0.01"/>)")).has_value());
  // The circle's outline is about 6283 long, or some 12,566 pieces of 0.5. That alone is modest,
  // but the 400 copies below bring it to about five million. The pattern is set on the group, so
  // it has to be inherited to be noticed.
  std::string repeated = R"(<g id="d" style="stroke-dasharray:0.5"><circle r="1000" stroke="red"/></g>)";
  for (int i = 0; i < 400; ++i) repeated += R"(<use href="#d"/>)";
  EXPECT_FALSE(sanitizeSvg(document(repeated)).has_value());
  EXPECT_FALSE(sanitizeSvg(document(R"(<text stroke="red" stroke-dasharray="1e-4" font-size="100">Hello</text>)")));
  // An outline of 4000 with a pattern of 3 repeats about 1333 times, which shows that ordinary
  // dashes pass.
  EXPECT_TRUE(sanitizeSvg(document(R"(<rect width="1000" height="1000" stroke="red" stroke-dasharray="2 1"/>)")));
  // Cycles are the renderer's to refuse; a short chain is fine.
  EXPECT_TRUE(sanitizeSvg(document(R"(<g id="c"><use href="#c"/></g><use href="#u"/><rect id="u"/>)")).has_value());
}

TEST(SvgSanitizerTest, TellsTheLargestTextThroughScalesAndInstances) {
  struct Case {
    std::string body;
    // The font size after all scaling. A size of 20 under scale(3) gives 60; a viewBox of 1 in a
    // viewport of 100 turns 2 into 200; and 2em resolved against the 10 set on the use element is
    // 20, which scale(4) makes 80. A document without text gives 0.
    double largest;
  } cases[] = {
      {"<rect width=\"10\" height=\"10\"/>", 0},
      {R"(<text font-size="20">A</text>)", 20},
      {R"s(<g transform="translate(5) scale(3)"><text font-size="20">A</text></g>)s", 60},
      {R"(<svg width="100" height="100" viewBox="0 0 1 1"><text font-size="2">A</text></svg>)", 200},
      {R"s(<defs><text id="t" font-size="2em">A</text></defs><use href="#t" font-size="10" transform="scale(4)"/>)s", 80},
  };
  for (const Case& c : cases) {
    const auto result = sanitizeSvg(document(c.body));
    ASSERT_TRUE(result) << c.body;
    EXPECT_NEAR(result->largestTextSize, c.largest, 1e-9) << c.body;
  }
}

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(SvgSanitizerTest, KeepsToTheBudgetOfElementsAndText) {
  // Small limits keep the rows short: ten elements with the root included, forty characters drawn
  // in all, and twelve in one run. A run of twelve is thus the longest allowed, and three of them
  // leave room for four more characters.
  const DecodeLimits budget{.maxSvgElements = 10, .maxSvgTextLength = 40, .maxSvgTextRun = 12};
  const std::string elements = "the setting imageDecoding/maxSvgElements";
  const std::string text = "the setting imageDecoding/maxSvgTextLength";
  const std::string run = "the setting imageDecoding/maxSvgTextRun";
  const std::string twelve = "abcdefghijkl";
  // Five elements in all, the root and four groups. Beside it, a document with a root, the image
  // and three groups has five of its own and comes to exactly ten; a fourth group makes eleven.
  const std::string tagged = "data:image/svg+xml;base64," + base64(document(repeated("<g/>", 4)));
  struct Case {
    const char* name;
    std::string text;
    // The refusal has to name the setting that was exceeded, so each row also proves which of the
    // limits was hit first. The row cut short ends within its tenth rectangle, after nine whole
    // ones and the characters of an opening tag, which already counts.
    std::string refusal;  // empty: passes
  } cases[] = {
      {"nine elements and the root", document(repeated("<rect/>", 9)), ""},
      {"ten and the root", document(repeated("<rect/>", 10)), elements},
      // Counted from the text, before it is parsed: not even well-formed.
      {"ten and the root, cut short", document(repeated("<rect/>", 10)).substr(0, std::string(kOpen).size() + 66),
       elements},
      {"comments, CDATA and instructions hold no elements",
       document(repeated("<!-- <a/> --><?pi <b/> ?><text><![CDATA[<c/>]]></text>", 4)), ""},
      // Counted again once the entities are expanded.
      {"entities", R"(<!DOCTYPE svg [<!ENTITY four "<g/><g/><g/><g/>">]>)" + document("&four;&four;&four;"), elements},
      // The image's five elements and five of its own.
      {"an embedded image's elements", document(R"(<image href=")" + tagged + R"("/>)" + repeated("<g/>", 3)), ""},
      {"an embedded image's elements count", document(R"(<image href=")" + tagged + R"("/>)" + repeated("<g/>", 4)),
       elements},
      {"an embedded image beyond the budget is left out",
       document(repeated("<g/>", 6) + R"(<image href=")" + tagged + R"("/>)"), ""},
      {"a run at the limit", document("<text>" + twelve + "</text>"), ""},
      {"a run past the limit", document("<text>" + twelve + "m</text>"), run},
      // Characters, not bytes; runs end at elements, not at comments.
      {"characters", document("<text>" + repeated("\xc3\xa9", 12) + "</text>"), ""},
      // A text element's line runs on through its elements (five spans of
      // 499 characters at the largest glyphs took 15 to 19 s), up to one
      // placed anew by its own x or y.
      {"a line runs on through its elements", document("<text>" + twelve + "<tspan>m</tspan></text>"), run},
      {"and out of them", document("<text><tspan>" + twelve + "</tspan>m</text>"), run},
      {"and through nested ones", document("<text>abcdef<tspan><tspan>ghijkl</tspan></tspan>m</text>"), run},
      {"elements placed anew start runs",
       document("<text>" + twelve + R"(<tspan x="0" y="9">)" + twelve + R"(</tspan><tspan y="20">)" + twelve +
                "</tspan></text>"),
       ""},
      {"a run goes on after a placed element", document("<text>" + twelve + R"(<tspan x="0">abcdef</tspan>ghijklm</text>)"),
       run},
      {"a shift does not place anew", document("<text>" + twelve + R"(<tspan dx="-100">m</tspan></text>)"), run},
      {"runs joined across a comment", document("<text>" + twelve + "<!-- -->m</text>"), run},
      {"text outside text elements draws nothing", document("<g>" + twelve + twelve + "</g>"), ""},
      {"the text drawn at the limit", document(repeated("<text>" + twelve + "</text>", 3) + "<text>abcd</text>"), ""},
      {"past the limit", document(repeated("<text>" + twelve + "</text>", 3) + "<text>abcde</text>"), text},
      {"each instance counts", document(R"(<defs><text id="t">)" + twelve + R"(</text></defs><use href="#t"/>)" +
                                        R"(<use href="#t"/><use href="#t"/><use href="#t"/>)"), text},
      {"an embedded image's text counts where it is drawn",
       document(R"(<defs><image id="i" href="data:image/svg+xml;base64,)" +
                base64(document("<text>" + twelve + "</text>")) +
                R"("/></defs><use href="#i"/><use href="#i"/><use href="#i"/><use href="#i"/>)"),
       text},
  };
  for (const Case& c : cases) {
    const auto result = sanitizeSvg(c.text, budget);
    if (c.refusal.empty()) {
      // The error may be read only when there is no value, hence the choice in the message.
      EXPECT_TRUE(result) << c.name << ": " << (result ? "" : result.error());
      continue;
    }
    // Stops at the first row that passes by mistake, since the checks below read the error.
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().starts_with("Failed to parse SVG.")) << c.name << ": " << result.error();
    EXPECT_NE(result.error().find(c.refusal), std::string::npos) << c.name << ": " << result.error();
  }
  // What it counted.
  const auto counted = sanitizeSvg(document(R"(<defs><text id="t">)" + twelve + R"(</text></defs><use href="#t"/>)"),
                                   budget);
  ASSERT_TRUE(counted);
  // The root, defs, text and use: the instance adds no element to this count.
  EXPECT_EQ(counted->elements, 4u);
  // Twelve characters for the text where it is defined and twelve for its instance.
  EXPECT_EQ(counted->textCharacters, 24u);
  // The embedded image beyond the budget went.
  const auto left = sanitizeSvg(document(repeated("<g/>", 6) + R"(<image href=")" + tagged + R"("/>)"), budget);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->text.find("base64"), std::string::npos) << left->text;
}

// How far the geometry reaches: at least as far as each element lands,
// through transforms, viewports, <use> instances and references; and, for
// plain documents, not far beyond.
TEST(SvgSanitizerTest, BoundsHowFarItsGeometryReaches) {
  struct Case {
    std::string body;
    // The lower bound is what correctness needs: a reach below it would miss something drawn. The
    // upper one keeps the estimate useful. For the first rectangle the far corner is (40, 60),
    // about 72.1 from the origin. In the marker row, a path of 1e3 scaled by a stroke width of 1e4
    // reaches 1e7.
    double atLeast, atMost;
  } cases[] = {
      {R"(<rect x="10" y="20" width="30" height="40"/>)", 72, 100},
      {R"(<path d="M0 0 L 1e35 5"/>)", 1e35, 1.1e35},
      // The arc the fuzzer found, and one in path data that does not read
      // whole (the renderer draws what reads).
      {R"(<path d="M10.775 6A2.98 2.98 0 0111111111111111111111111111111111119 5"/>)", 1.1e34, 1e36},
      {R"(<path d="M10 6L1e30 6 xyz"/>)", 1e30, 1e31},
      {R"(<polygon points="0 0 5 1e20 9 9"/>)", 1e20, 1.1e20},
      {R"~(<g transform="translate(1e9 0) rotate(30 5 5)"><rect width="1" height="1"/></g>)~", 1e9, 1.1e9},
      // Turned about a far centre: the corner at the origin lands 2e6 off.
      {R"~(<g transform="rotate(180 1e6 0)"><rect width="1" height="1"/></g>)~", 2e6, 1e7},
      {R"~(<g transform="scale(1e30)"><circle r="1"/></g>)~", 1e30, 1.1e30},
      {R"(<svg x="5" width="10" height="10" viewBox="0 0 1 1"><rect x="1e3" width="1" height="1"/></svg>)", 1e4, 1.1e4},
      {R"(<defs><symbol id="s" viewBox="0 0 1 1"><rect x="1e3" width="1" height="1"/></symbol></defs>)"
       R"(<use href="#s" width="100" height="100"/>)",
       1e5, 1.1e5},
      {R"(<clipPath id="c" clipPathUnits="objectBoundingBox"><rect x="1e3" width="1" height="1"/></clipPath>)"
       R"~(<rect width="100" height="100" clip-path="url(#c)"/>)~",
       1e5, 1e6},
      {R"~(<marker id="m"><path d="M0 0 L1e3 0"/></marker><path d="M0 0 L10 0" stroke-width="1e4" marker-end="url(#m)"/>)~",
       1e7, 3e8},
      // Text runs on from where it is placed.
      {R"(<text x="5" font-size="10">abcdefghij</text>)", 5 + 10 * 5, 1000},
      // A miter limit beyond its own limit is brought to it.
      {R"(<path d="M0 0 L10 0 L0 1" stroke-width="1e4" stroke-miterlimit="1e30"/>)", 1e5, 2e6},
  };
  for (const Case& c : cases) {
    const auto result = sanitizeSvg(document(c.body));
    ASSERT_TRUE(result) << c.body;
    // A reach of exactly the lower bound is accepted, since some bounds are the position itself.
    EXPECT_GE(result->reach, c.atLeast) << c.body;
    EXPECT_LE(result->reach, c.atMost) << c.body;
    // The document is 100 wide.
    EXPECT_DOUBLE_EQ(result->reachPerSize, result->reach / 100) << c.body;
  }
  // The miter limit is also rewritten in the text, so the renderer works with the same value that
  // the reach was computed from.
  EXPECT_NE(passed(document(R"(<path d="M0 0" stroke-miterlimit="1e30"/>)")).find(R"(stroke-miterlimit="100)"),
            std::string::npos);
}

// The renderer's own extents of what it draws lie within the bound, for
// seeded documents of shapes, strokes, text, transforms, nested viewports
// and instances.
std::string randomShape(std::mt19937& random) {
  // Each call advances the shared generator. std::to_string writes six decimals and no exponent.
  // The distribution's results may differ between standard libraries, so a seed alone does not
  // identify a document everywhere.
  auto n = [&](double lo, double hi) { return std::to_string(std::uniform_real_distribution<double>(lo, hi)(random)); };
  // About half of the shapes get a stroke, which reaches beyond the outline and has to be counted
  // in.
  const std::string stroke = random() % 2 ? R"( stroke="#000" stroke-width=")" + n(0, 8) + R"(")" : "";
  switch (random() % 6) {
    case 0: return "<rect x=\"" + n(-50, 150) + "\" y=\"" + n(-50, 150) + "\" width=\"" + n(0, 80) + "\" height=\"" +
                   n(0, 80) + "\"" + stroke + "/>";
    case 1: return "<ellipse cx=\"" + n(-50, 150) + "\" cy=\"" + n(-50, 150) + "\" rx=\"" + n(0, 60) + "\" ry=\"" +
                   n(0, 60) + "\"" + stroke + "/>";
    // One path combines a relative cubic, a large absolute arc and a relative quadratic. The arc's
    // radii start at 1, often too small for its end points, so they have to grow and the arc
    // reaches further than its numbers suggest.
    case 2: return "<path d=\"M" + n(-50, 150) + " " + n(-50, 150) + "c" + n(-60, 60) + " " + n(-60, 60) + " " +
                   n(-60, 60) + " " + n(-60, 60) + " " + n(-60, 60) + " " + n(-60, 60) + "A" + n(1, 90) + " " +
                   n(1, 90) + " " + n(0, 90) + " 1 0 " + n(-50, 150) + " " + n(-50, 150) + "q" + n(-60, 60) + " " +
                   n(-60, 60) + " " + n(-60, 60) + " " + n(-60, 60) + "z\"" + stroke + "/>";
    // Without a fill, this draws nothing at all unless it got a stroke.
    case 3: return "<polyline fill=\"none\" points=\"" + n(-50, 150) + "," + n(-50, 150) + " " + n(-50, 150) + "," +
                   n(-50, 150) + " " + n(-50, 150) + "," + n(-50, 150) + "\"" + stroke + "/>";
    // The letters reach both above and below the baseline, and up to seven wide ones make the line
    // longer.
    case 4: return "<text x=\"" + n(-50, 150) + "\" y=\"" + n(-50, 150) + "\" font-size=\"" + n(4, 40) + "\">Ag" +
                   std::string(random() % 8, 'W') + "</text>";
    // Needs the symbol s, which the test puts into each document. Its viewBox is fitted into the
    // random width and height, so this covers scaling through an instance.
    default: return "<use href=\"#s\" x=\"" + n(-50, 150) + "\" y=\"" + n(-50, 150) + "\" width=\"" + n(1, 60) +
                    "\" height=\"" + n(1, 60) + "\"/>";
  }
}

std::string randomGroup(std::mt19937& random, int depth) {
  auto n = [&](double lo, double hi) { return std::to_string(std::uniform_real_distribution<double>(lo, hi)(random)); };
  // Transforms that keep axes, so that the renderer's extents (the boxes
  // of boxes it transforms) are those of what it draws.
  const char* transforms[] = {"translate(", "scale(", "rotate(", "matrix("};
  // The kind also picks the arguments below, so the order of the names and the order of the tests
  // on kind must match.
  const std::size_t kind = random() % 4;
  std::string transform = transforms[kind];
  if (kind == 0) transform += n(-80, 80) + " " + n(-80, 80);
  // The second factor is negative, so each such group is also mirrored.
  if (kind == 1) transform += n(0.2, 3) + " " + n(-3, -0.2);
  // Only quarter turns, but about a random centre, which moves the content as well as turning it.
  if (kind == 2) transform += std::to_string(90 * (random() % 4)) + " " + n(-50, 150) + " " + n(-50, 150);
  if (kind == 3) transform += n(-2, 2) + " 0 0 " + n(-2, 2) + " " + n(-80, 80) + " " + n(-80, 80);
  // One in four groups is a nested viewport instead, with its own position, size and viewBox. The
  // transform made above is then left unused. The inner g gives both forms a group to close.
  std::string out = random() % 4 == 0 ? "<svg x=\"" + n(-30, 30) + "\" y=\"" + n(-30, 30) + "\" width=\"" + n(10, 90) +
                                            "\" height=\"" + n(10, 90) + "\" viewBox=\"" + n(-20, 20) + " " +
                                            n(-20, 20) + " " + n(10, 200) + " " + n(10, 200) + "\"><g>"
                                      : "<g transform=\"" + transform + ")\">";
  for (int i = 0, count = 1 + int(random() % 3); i < count; ++i) {
    // A child may be a group only while depth is above zero, so the recursion ends. Starting at 3,
    // at most four groups are nested.
    out += depth > 0 && random() % 2 ? randomGroup(random, depth - 1) : randomShape(random);
  }
  // The closing tags have to match the opening chosen above, which is read back from the text's
  // first characters.
  return out + (out.starts_with("<svg") ? "</g></svg>" : "</g>");
}

TEST(SvgSanitizerTest, WhatTheRendererDrawsLiesWithinTheReach) {
  for (std::uint32_t seed = 1; seed <= 100; ++seed) {
    // A new generator for each seed makes every document independent of the ones before it.
    std::mt19937 random(seed);
    const std::string text = document(R"(<defs><symbol id="s" viewBox="0 0 50 50"><circle cx="25" cy="25" r="20"/>)"
                                      R"(</symbol></defs>)" +
                                      randomGroup(random, 3));
    // The reach comes from the sanitizer while librsvg below is given the original text, so the
    // bound is tested against the document as written.
    const auto result = sanitizeSvg(text);
    ASSERT_TRUE(result) << text;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
    ASSERT_TRUE(handle) << text;
    // The same size as the root element, so a unit in librsvg's answer is a unit of the document.
    const RsvgRectangle viewport{0, 0, 100, 100};
    RsvgRectangle ink{}, logical{};
    // The null id asks for the whole document. The ink rectangle includes strokes and is the one
    // used; the logical one is requested but not read.
    ASSERT_TRUE(rsvg_handle_get_geometry_for_layer(handle, nullptr, &viewport, &ink, &logical, &error)) << text;
    g_object_unref(handle);
    // The farthest coordinate on either axis, in either direction. It is never more than the
    // distance of a corner from the origin, so a valid reach has to cover it.
    const double drawn = std::max({std::abs(ink.x), std::abs(ink.y), std::abs(ink.x + ink.width),
                                   std::abs(ink.y + ink.height)});
    // One unit of slack is allowed. The message carries the whole document along with the seed.
    EXPECT_LE(drawn, result->reach + 1) << "seed " << seed << ": " << text;
  }
}

TEST(SvgSanitizerTest, RefusesWhatIsNotAnSvgDocument) {
  // These range from no text at all and a cut tag to well-formed XML with another root, and to a
  // proper root that uses an entity nobody declared.
  for (const char* text : {"", "<svg", "<html/>", "not xml", "<svg xmlns='http://www.w3.org/2000/svg'>&undefined;</svg>"}) {
    EXPECT_FALSE(sanitizeSvg(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace qor::gfx
