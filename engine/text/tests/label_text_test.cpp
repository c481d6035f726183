/*
 * Checks how a label is split into font runs and how those runs are laid out with and without a
 * cache. A fake text service stands in for real fonts: its sets decide which faces exist and which
 * clusters lack glyphs, and it records the queries and layouts it receives. Tests fill those sets
 * first, build a request with makeTextWithEmojiFallback, then compare the runs or pass the request
 * to shapeTextWithCache. The registry decides whether a cache takes part, so the same calls are
 * counted before and after one is added.
 */
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_cleanup_service.h"
#include "engine/core/service_registry.h"
#include "engine/text/text_service.h"
#include "engine/text/label_text.h"

namespace qor::utils {
namespace {

using text::ShapedTextBlock;
using text::TextShapingRequest;

// Grapheme clusters from ICU; faces and glyph coverage from two sets. The
// three layout steps mark the text so that a test sees they all ran.
class FakeTextService : public text::ITextService {
 public:
  // Records its arguments before it marks a copy, so shapedFrom keeps the block as it came in,
  // without the marker. The layout count is what tells a cache hit from a miss.
  ShapedTextBlock shapeText(core::ServiceRegistry&, const ShapedTextBlock& block, const text::FrameSize& limit,
                            bool unboundedWidth) override {
    ++layouts;
    lastLimit = limit;
    lastUnbounded = unboundedWidth;
    shapedFrom.push_back(block);
    ShapedTextBlock laidOut = block;
    laidOut.text += " [shaped]";
    return laidOut;
  }
  ShapedTextBlock processShapedText(ShapedTextBlock block, const text::FrameSize&) override { return block; }
  ShapedTextBlock alignShapedText(ShapedTextBlock block, const text::FrameSize&) override {
    ShapedTextBlock aligned = block;
    aligned.text += "[aligned]";
    return aligned;
  }
  text::TextShapeData* createFont(core::ServiceRegistry&, const std::string&) override { return nullptr; }
  void releaseFont(text::TextShapeData*) override {}
  std::optional<text::FontMetrics> getFontMetrics(const text::TextShapeData*) override { return std::nullopt; }
  void evictUnusedFonts() override {}
  text::TextShapeData* getFont(core::ServiceRegistry&, const std::string& uri) override {
    faceQueries.push_back(uri);
    // The address of faceStorage serves as a non-null token for a loaded face. It is compared but
    // never dereferenced here, so no real font data is needed.
    return facesAvailable.count(uri) ? reinterpret_cast<text::TextShapeData*>(&faceStorage) : nullptr;
  }
  bool fontSupportsText(const char* utf8, std::size_t length, text::TextShapeData* face) override {
    EXPECT_EQ(face, reinterpret_cast<text::TextShapeData*>(&faceStorage));
    std::string cluster(utf8, length);
    coverageQueries.push_back(cluster);
    // A cluster counts as covered unless its whole byte string is listed. A keycap must therefore
    // be listed as all 7 bytes, not as its first digit.
    return !uncovered.count(cluster);
  }
  std::vector<std::int32_t> getGraphemeBoundaries(const std::string& utf8) override {
    // The break iterator's next() does not report the start, so 0 is put in by hand. "A", a 4-byte
    // emoji and "B" give 0, 1, 5, 6; empty text gives just 0.
    std::vector<std::int32_t> result{0};
    UErrorCode status = U_ZERO_ERROR;
    // Opening the text as UTF-8 makes ICU report byte offsets, the unit of the run bounds, instead
    // of UTF-16 units. The UText refers to the string's bytes without copying them, and stays open
    // until the walk is over.
    UText* utext = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale("en"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    breaks->setText(utext, status);
    for (int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) result.push_back(at);
    utext_close(utext);
    return result;
  }

  // The emoji font is absent by default, yet runs may still name it: the fallback works without a
  // loaded emoji face.
  std::set<std::string> facesAvailable{"font://label"};
  std::set<std::string> uncovered;
  std::vector<std::string> faceQueries;
  std::vector<std::string> coverageQueries;
  int layouts = 0;
  text::FrameSize lastLimit;
  // Starts as true so that the later check for false proves a layout call wrote it.
  bool lastUnbounded = true;
  std::vector<ShapedTextBlock> shapedFrom;
  int faceStorage = 0;
};

const std::string kLabelFont = "font://label";
const std::string kEmojiFont = "font://emoji";
const std::string kGrin = "\xF0\x9F\x98\x80";                       // 4 bytes
const std::string kKeycap = "1\xEF\xB8\x8F\xE2\x83\xA3";            // 7 bytes
// Two 4-byte code points that form one cluster, so a run must never end between them.
const std::string kFlag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";       // 8 bytes

// Byte offsets into the label, with the end exclusive. The defaulted equality lets whole vectors
// of runs be compared at once.
struct ExpectedRun {
  std::int32_t start;
  std::int32_t end;
  std::string font;
  bool operator==(const ExpectedRun&) const = default;
};

// Lets GoogleTest print readable runs when a comparison fails.
std::ostream& operator<<(std::ostream& out, const ExpectedRun& run) {
  return out << "[" << run.start << "," << run.end << " " << run.font << "]";
}

// Neighbouring clusters with the same font share a run: two 4-byte emoji before " A" give 0 to 8
// in the emoji font, then 8 to 10 in the label font. An empty label still gets one empty run, and
// without an emoji font or a label face everything stays in the label font.
TEST(LabelText, RunsSwitchToTheEmojiFontForUncoveredEmoji) {
  struct Case {
    std::string label;
    std::string emojiFont;
    std::set<std::string> uncovered;
    bool labelFaceAvailable;
    std::vector<ExpectedRun> expected;
  };
  const Case cases[] = {
      {"", kEmojiFont, {kGrin}, true, {{0, 0, kLabelFont}}},
      {"Page 1", kEmojiFont, {kGrin}, true, {{0, 6, kLabelFont}}},
      {kGrin, kEmojiFont, {kGrin}, true, {{0, 4, kEmojiFont}}},
      {kGrin, "", {kGrin}, true, {{0, 4, kLabelFont}}},
      {"A" + kGrin + "B", kEmojiFont, {kGrin}, true, {{0, 1, kLabelFont}, {1, 5, kEmojiFont}, {5, 6, kLabelFont}}},
      {"A" + kGrin + "B", kEmojiFont, {}, true, {{0, 6, kLabelFont}}},     // covered by the label font
      {"A" + kGrin + "B", kEmojiFont, {kGrin}, false, {{0, 6, kLabelFont}}},  // label face missing
      {kGrin + kGrin + " A", kEmojiFont, {kGrin}, true, {{0, 8, kEmojiFont}, {8, 10, kLabelFont}}},
      {"AB" + kGrin, kEmojiFont, {kGrin}, true, {{0, 2, kLabelFont}, {2, 6, kEmojiFont}}},
      {kKeycap + "x", kEmojiFont, {kKeycap}, true, {{0, 7, kEmojiFont}, {7, 8, kLabelFont}}},
      {"x" + kFlag + "y", kEmojiFont, {kFlag}, true, {{0, 1, kLabelFont}, {1, 9, kEmojiFont}, {9, 10, kLabelFont}}},
      {"\xC2\xA9 2024", kEmojiFont, {"\xC2\xA9"}, true, {{0, 7, kLabelFont}}},  // not an emoji
  };
  for (const auto& c : cases) {
    core::ServiceRegistry services;
    FakeTextService textService;
    textService.uncovered = c.uncovered;
    // With no faces getFont returns null, so coverage cannot be tested and no fallback takes
    // place.
    if (!c.labelFaceAvailable) textService.facesAvailable.clear();
    TextShapingRequest request =
        makeTextWithEmojiFallback(services, textService, c.label, kLabelFont, c.emojiFont, 2.5f);
    EXPECT_EQ(request.text, c.label);
    EXPECT_TRUE(request.linesOutsideOfFrameVisible);
    std::vector<ExpectedRun> runs;
    for (const auto& run : request.runs) {
      runs.push_back({run.start, run.end, run.style.fontFileUri});
      EXPECT_EQ(run.style.fontSize, 2.5f);
    }
    EXPECT_EQ(runs, c.expected) << c.label;
  }
}

TEST(LabelText, OnlyEmojiClustersReachTheFaceAndCoverageTests) {
  core::ServiceRegistry services;
  FakeTextService textService;
  textService.uncovered = {kKeycap};
  auto request = makeTextWithEmojiFallback(services, textService, "Ab " + kKeycap + " c", kLabelFont, kEmojiFont, 1);
  // One face query for the whole label, and one coverage query for the keycap alone; letters and
  // spaces cause none.
  EXPECT_EQ(textService.faceQueries, std::vector<std::string>{kLabelFont});
  EXPECT_EQ(textService.coverageQueries, std::vector<std::string>{kKeycap});
  // The runs are "Ab " (0 to 3), the keycap (3 to 10) and " c" (10 to 12).
  EXPECT_EQ(request.runs.size(), 3u);
}

// The order of the steps matters: the uncached calls come before the cache joins the same
// registry, and the layout count runs on through 2, 3 and 4.
TEST(LabelText, ShapesThroughTheCacheWhenThereIsOne) {
  core::ServiceRegistry services;
  FakeTextService textService;
  TextShapingRequest request = makeTextWithEmojiFallback(services, textService, "Title", kLabelFont, kEmojiFont, 1);

  // No cache: laid out at every call.
  for (int i = 0; i < 2; ++i) {
    ShapedTextBlock shaped = shapeTextWithCache(services, textService, request);
    EXPECT_EQ(shaped.text, "Title [shaped][aligned]");
  }
  EXPECT_EQ(textService.layouts, 2);
  EXPECT_EQ(textService.lastLimit.width, 10000.0f);
  EXPECT_EQ(textService.lastLimit.height, 0.0f);
  EXPECT_FALSE(textService.lastUnbounded);
  ASSERT_EQ(textService.shapedFrom.size(), 2u);
  EXPECT_EQ(textService.shapedFrom[0].text, "Title");
  EXPECT_EQ(textService.shapedFrom[0].runs.size(), 1u);

  core::EngineCleanupService cleanup;
  auto& cache = services.add(std::make_unique<text::TextShapeCacheService>(cleanup));
  ShapedTextBlock first = shapeTextWithCache(services, textService, request);
  ShapedTextBlock second = shapeTextWithCache(services, textService, request);
  // Two calls add one layout: the first misses and stores its result, the second is answered from
  // the cache.
  EXPECT_EQ(textService.layouts, 3);
  EXPECT_EQ(first.text, "Title [shaped][aligned]");
  EXPECT_EQ(second.text, first.text);
  // The entry is the page-title form of key: no block, no constraints.
  text::TextShapeCacheKey key{request, -1, 0.0f, 0.0f, false, -1.0f, -1.0f};
  ASSERT_NE(cache.lookup(key), nullptr);
  EXPECT_EQ(cache.lookup(key)->text, first.text);
  // The width used for layout is not part of the stored key, so a key that carries it finds
  // nothing.
  key.width = 10000.0f;
  EXPECT_EQ(cache.lookup(key), nullptr);

  // Another label is another key.
  TextShapingRequest other = makeTextWithEmojiFallback(services, textService, "Other", kLabelFont, kEmojiFont, 1);
  EXPECT_EQ(shapeTextWithCache(services, textService, other).text, "Other [shaped][aligned]");
  EXPECT_EQ(textService.layouts, 4);
}

}  // namespace
}  // namespace qor::utils
