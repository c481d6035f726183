// Text benchmarks: shaping and laying out a paragraph of 1,000 characters,
// laying out unchanged text again through the shaped-text cache, and a
// 1080 x 1080 page of 20 text blocks of 1-3 lines in mixed styles drawn and
// encoded to PNG. Built on request (QOR_BENCHMARKS), never run by CI.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/engine_cleanup_service.h"
#include "engine/core/service_registry.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/text/font_source.h"
#include "engine/text/harfbuzz_text_service.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_service.h"

namespace {

using namespace qor;

const std::string kFont = "file:///usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kBold = "file:///usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Reads fonts straight from disk and reports each one as ready at once, so a layout has no pending
// font to deal with.
class Files final : public text::FontSource {
 public:
  text::FontDataState requestFont(core::ServiceRegistry&, const std::string&, bool) override {
    return text::FontDataState::Ready;
  }
  std::optional<types::Data> fontData(core::ServiceRegistry&, const std::string& uri) override {
    auto data = types::Data::fromFile(uri.substr(7).c_str());
    if (!data) return std::nullopt;
    return *std::move(data);
  }
  text::TextSettings settings(core::ServiceRegistry&) override { return {kFont, 0.75f, true, {}}; }
};

// The services that one benchmark works with. layout either asks the cache first or goes straight
// to shape, which runs the whole layout.
struct Engine {
  Engine() {
    services.add(std::make_unique<Files>());
    text = &services.add(std::make_unique<text::harfbuzz::HarfBuzzTextService>());
    cache = &services.add(std::make_unique<text::TextShapeCacheService>(cleanup));
    cache->setCapacity(1000);
  }
  text::ShapedTextBlock layout(const text::TextShapingRequest& request, text::FrameSize frame, std::int32_t block,
                               bool cached = true) {
    // Built before the test of `cached`, so the cost of the key is in the uncached timings too.
    // The block number is part of it, which lets equal texts in different blocks have separate
    // entries.
    const text::TextShapeCacheKey key{request, block, frame.width, frame.height, false, -1, -1};
    if (!cached) return shape(request, frame);
    if (auto found = cache->lookup(key)) return *found;
    text::ShapedTextBlock shaped = shape(request, frame);
    // The cache gets a copy of its own, since the block itself goes back to the caller.
    cache->store(services, key, std::make_shared<const text::ShapedTextBlock>(shaped));
    return shaped;
  }
  // Each step works on the block that the step before returned, so their order is fixed. The caret
  // lines are asked for and dropped, which puts their cost into the timing.
  text::ShapedTextBlock shape(const text::TextShapingRequest& request, text::FrameSize frame) {
    text::ShapedTextBlock shaped(services, request);
    shaped = text->shapeText(services, shaped, frame, false);
    shaped = text->processShapedText(std::move(shaped), frame);
    shaped = text->alignShapedText(std::move(shaped), frame);
    (void)shaped.caretLines();
    return shaped;
  }
  // Declared before the registry, so it is destroyed after the cache service that was built with
  // it.
  core::EngineCleanupService cleanup;
  core::ServiceRegistry services;
  // Borrowed, like the cache below: the registry owns both services.
  text::ITextService* text = nullptr;
  text::TextShapeCacheService* cache = nullptr;
};

// Repeats a sentence of 45 characters and cuts the result to length: for 1,000 characters, 23
// copies make 1,035 and the last 35 are dropped.
text::TextShapingRequest paragraph(std::size_t characters) {
  const std::string words = "The quick brown fox jumps over the lazy dog. ";
  std::string body;
  while (body.size() < characters) body += words;
  body.resize(characters);
  text::TextShapingRequest request;
  request.text = body;
  // Ends one past the text, at 1,001 for 1,000 bytes, to cover the end-of-text position as well.
  request.runs.push_back({0, std::int32_t(body.size()) + 1, {}});
  request.runs[0].style.fontFileUri = kFont;
  request.runs[0].style.fontSize = 16;
  request.runs[0].style.finalPass = true;
  return request;
}

void ShapeParagraph(benchmark::State& state) {
  Engine engine;
  const text::TextShapingRequest request = paragraph(1000);
  // The last argument bypasses both lookup and store, so each iteration shapes the paragraph anew.
  for (auto _ : state) benchmark::DoNotOptimize(engine.layout(request, {600, 1000000}, 1, false));
}
BENCHMARK(ShapeParagraph)->Unit(benchmark::kMicrosecond);

void RelayoutUnchanged(benchmark::State& state) {
  Engine engine;
  const text::TextShapingRequest request = paragraph(1000);
  // Fills the cache outside the timed loop, so that the first timed lookup can already find the
  // block.
  engine.layout(request, {600, 1000000}, 1);
  for (auto _ : state) benchmark::DoNotOptimize(engine.layout(request, {600, 1000000}, 1));
}
BENCHMARK(RelayoutUnchanged)->Unit(benchmark::kMicrosecond);

void PageOfTwentyBlocksToPng(benchmark::State& state) {
  Engine engine;
  const char* texts[] = {"Title of the page", "A subtitle in bold", "Body text that runs over two lines of the block",
                         "Caption", "Three lines of text: the block is narrow so that it wraps twice over"};
  for (auto _ : state) {
    auto surface = gfx::Surface::makeRaster(1080, 1080);
    for (int i = 0; i < 20; ++i) {
      text::TextShapingRequest request;
      request.text = texts[i % 5];
      const auto n = std::int32_t(request.text.size());
      // The two runs meet at half the bytes: "Caption" has 7, so they cover 0 to 3 and 3 to 8. The
      // texts are ASCII, so the cut cannot fall inside a character.
      text::TextShapingRun first{0, n / 2, {}};
      first.style.fontFileUri = kFont;
      // Sizes go 18, 24, 30, 36. Four sizes against five texts give 20 different pairs, so no two
      // blocks of the page are alike.
      first.style.fontSize = 18.0f + float(i % 4) * 6.0f;
      first.style.color = types::makeSRGBColor(0.1f, 0.1f, 0.4f, 1.0f);
      text::TextShapingRun second = first;
      second.start = n / 2;
      second.end = n + 1;
      second.style.fontFileUri = kBold;
      second.style.color = types::makeSRGBColor(0.6f, 0.1f, 0.1f, 1.0f);
      request.runs = {first, second};
      const text::ShapedTextBlock block = engine.layout(request, {480, 160}, i, state.range(0) != 0);
      // Two columns at x 40 and 560, ten rows 105 apart: block 19 lands at 560, 965.
      text::drawShapedText(*surface->getCanvas(), block,
                           gfx::Matrix::translate(40.0f + float(i % 2) * 520.0f, 20.0f + float(i / 2) * 105.0f));
    }
    // Surface creation, drawing and encoding are timed with either argument; only the layout
    // differs.
    benchmark::DoNotOptimize(gfx::encodePng(surface->peekPixels(), 6));
  }
}
// Argument 1: laid out once and then taken from the cache; 0: laid out
// every time.
BENCHMARK(PageOfTwentyBlocksToPng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
