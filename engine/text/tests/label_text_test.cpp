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

// Stand-ins for the text area: a shaped block that only keeps its text, and a
// cache that records what it is asked.
namespace qor::text {
namespace {
struct FakeCacheState {
  std::vector<std::pair<TextShapeCacheKey, ShapedTextBlock>> entries;
  int finds = 0;
  int inserts = 0;
};
FakeCacheState* cacheState = nullptr;
std::vector<TextShapingRequest> constructedFrom;

bool sameKey(const TextShapeCacheKey& a, const TextShapeCacheKey& b) {
  if (a.request.text != b.request.text || a.request.runs.size() != b.request.runs.size()) return false;
  for (std::size_t i = 0; i < a.request.runs.size(); ++i) {
    const auto& x = a.request.runs[i];
    const auto& y = b.request.runs[i];
    if (x.start != y.start || x.end != y.end || x.style.fontFileUri != y.style.fontFileUri ||
        x.style.fontSize != y.style.fontSize)
      return false;
  }
  return a.block == b.block && a.constraints == b.constraints &&
         a.automaticFontSizeEnabled == b.automaticFontSizeEnabled && a.minimum == b.minimum &&
         a.maximum == b.maximum;
}
}  // namespace

ShapedTextBlock::ShapedTextBlock(core::ServiceRegistry&, const TextShapingRequest& request) : text(request.text) {
  constructedFrom.push_back(request);
}

TextShapeCacheService::TextShapeCacheService(core::EngineCleanupService&) { cacheState = new FakeCacheState(); }
TextShapeCacheService::~TextShapeCacheService() {
  delete cacheState;
  cacheState = nullptr;
}
std::optional<ShapedTextBlock> TextShapeCacheService::find(const TextShapeCacheKey& key) const {
  ++cacheState->finds;
  for (const auto& [stored, block] : cacheState->entries)
    if (sameKey(stored, key)) return block;
  return std::nullopt;
}
void TextShapeCacheService::insert(core::ServiceRegistry&, const TextShapeCacheKey& key,
                                   const ShapedTextBlock& block) {
  ++cacheState->inserts;
  cacheState->entries.emplace_back(key, block);
}
}  // namespace qor::text

namespace qor::utils {
namespace {

using text::ShapedTextBlock;
using text::TextShapingRequest;

// Grapheme clusters from ICU; faces and glyph coverage from two sets.
class FakeTextService : public text::ITextService {
 public:
  ShapedTextBlock layoutText(core::ServiceRegistry&, const ShapedTextBlock& block, const text::FrameSize& limit,
                             bool finalPass) override {
    ++layouts;
    lastLimit = limit;
    lastFinalPass = finalPass;
    ShapedTextBlock laidOut = block;
    laidOut.text += " [laid out]";
    return laidOut;
  }
  text::TextShapeData* getFontFace(core::ServiceRegistry&, const std::string& uri) override {
    faceQueries.push_back(uri);
    return facesAvailable.count(uri) ? reinterpret_cast<text::TextShapeData*>(&faceStorage) : nullptr;
  }
  bool hasGlyphs(const char* utf8, std::size_t length, text::TextShapeData* face) override {
    EXPECT_EQ(face, reinterpret_cast<text::TextShapeData*>(&faceStorage));
    std::string cluster(utf8, length);
    coverageQueries.push_back(cluster);
    return !uncovered.count(cluster);
  }
  std::vector<std::int32_t> getGraphemeBoundaries(const std::string& utf8) override {
    std::vector<std::int32_t> result{0};
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale("en"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    breaks->setText(utext, status);
    for (int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) result.push_back(at);
    utext_close(utext);
    return result;
  }

  std::set<std::string> facesAvailable{"font://label"};
  std::set<std::string> uncovered;
  std::vector<std::string> faceQueries;
  std::vector<std::string> coverageQueries;
  int layouts = 0;
  text::FrameSize lastLimit;
  bool lastFinalPass = false;
  int faceStorage = 0;
};

const std::string kLabelFont = "font://label";
const std::string kEmojiFont = "font://emoji";
const std::string kGrin = "\xF0\x9F\x98\x80";                       // 4 bytes
const std::string kKeycap = "1\xEF\xB8\x8F\xE2\x83\xA3";            // 7 bytes
const std::string kFlag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";       // 8 bytes

struct ExpectedRun {
  std::int32_t start;
  std::int32_t end;
  std::string font;
  bool operator==(const ExpectedRun&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ExpectedRun& run) {
  return out << "[" << run.start << "," << run.end << " " << run.font << "]";
}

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
  EXPECT_EQ(textService.faceQueries, std::vector<std::string>{kLabelFont});
  EXPECT_EQ(textService.coverageQueries, std::vector<std::string>{kKeycap});
  EXPECT_EQ(request.runs.size(), 3u);
}

TEST(LabelText, ShapesThroughTheCacheWhenThereIsOne) {
  core::ServiceRegistry services;
  FakeTextService textService;
  TextShapingRequest request = makeTextWithEmojiFallback(services, textService, "Title", kLabelFont, kEmojiFont, 1);
  text::constructedFrom.clear();

  // No cache: laid out at every call.
  for (int i = 0; i < 2; ++i) {
    ShapedTextBlock shaped = shapeTextWithCache(services, textService, request);
    EXPECT_EQ(shaped.text, "Title [laid out]");
  }
  EXPECT_EQ(textService.layouts, 2);
  EXPECT_EQ(textService.lastLimit.width, 10000.0f);
  EXPECT_EQ(textService.lastLimit.height, 0.0f);
  EXPECT_TRUE(textService.lastFinalPass);
  ASSERT_EQ(text::constructedFrom.size(), 2u);
  EXPECT_EQ(text::constructedFrom[0].text, "Title");
  EXPECT_EQ(text::constructedFrom[0].runs.size(), 1u);

  core::EngineCleanupService cleanup;
  services.add(std::make_unique<text::TextShapeCacheService>(cleanup));
  ShapedTextBlock first = shapeTextWithCache(services, textService, request);
  ShapedTextBlock second = shapeTextWithCache(services, textService, request);
  EXPECT_EQ(textService.layouts, 3);
  EXPECT_EQ(first.text, "Title [laid out]");
  EXPECT_EQ(second.text, first.text);
  ASSERT_NE(text::cacheState, nullptr);
  EXPECT_EQ(text::cacheState->finds, 2);
  ASSERT_EQ(text::cacheState->inserts, 1);
  const text::TextShapeCacheKey& key = text::cacheState->entries[0].first;
  EXPECT_EQ(key.request.text, "Title");
  EXPECT_EQ(key.block, -1);
  EXPECT_EQ(key.constraints, 0u);
  EXPECT_FALSE(key.automaticFontSizeEnabled);
  EXPECT_EQ(key.minimum, -1.0f);
  EXPECT_EQ(key.maximum, -1.0f);

  // Another label is another key.
  TextShapingRequest other = makeTextWithEmojiFallback(services, textService, "Other", kLabelFont, kEmojiFont, 1);
  EXPECT_EQ(shapeTextWithCache(services, textService, other).text, "Other [laid out]");
  EXPECT_EQ(textService.layouts, 4);
}

}  // namespace
}  // namespace qor::utils
