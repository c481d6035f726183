// Lays out texts made from the input: the first bytes choose the frame
// width, the fonts, the letter spacing, whether lines wrap and long words
// break, and where up to three style runs begin; the rest is the text.
// The text is shaped, broken into lines, aligned and given its caret
// stops, as a text block's layout does.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/service_registry.h"
#include "engine/text/font_source.h"
#include "engine/text/harfbuzz_text_service.h"
#include "engine/text/text_service.h"

namespace {

using namespace qor;

// Longer texts only make each input slower, not the search better.
constexpr std::size_t kMaxTextBytes = 16384;

const std::array<std::string, 5> kFonts = {
    "file:///usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "file:///usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "file:///usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
    "file:///usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
    "file:///usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
};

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
  text::TextSettings settings(core::ServiceRegistry&) override { return {kFonts[0], 0.75f, true, {}}; }
};

struct Engine {
  Engine() {
    services.add(std::make_unique<Files>());
    text = &services.add(std::make_unique<text::harfbuzz::HarfBuzzTextService>());
  }
  core::ServiceRegistry services;
  text::harfbuzz::HarfBuzzTextService* text = nullptr;
};

// Reads the parameters from the front of the input.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string rest() {
    const std::size_t n = std::min(size - std::min(at, size), kMaxTextBytes);
    return {reinterpret_cast<const char*>(data) + at, n};
  }

 private:
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine engine;
  Reader in(data, size);
  const float width = 4.0f * float(in.byte()) + 1.0f;
  const std::uint8_t flags = in.byte();
  const float letterSpacing = float(std::int8_t(in.byte())) / 64.0f;
  const std::uint8_t fonts = in.byte();
  std::array<std::uint8_t, 3> cuts{in.byte(), in.byte(), in.byte()};
  const float fontSize = 4.0f + float(in.byte() % 64);
  text::TextShapingRequest request;
  request.text = in.rest();
  const auto n = std::int32_t(request.text.size());
  // Up to three runs after the first, at fractions of the text.
  std::array<std::int32_t, 5> starts{0, 0, 0, 0, n + 1};
  for (std::size_t i = 0; i < cuts.size(); ++i) starts[i + 1] = std::int32_t(std::int64_t(n) * cuts[i] / 256);
  std::sort(starts.begin() + 1, starts.end() - 1);
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    if (starts[i] >= starts[i + 1] && i > 0) continue;
    text::TextShapingRun run;
    run.start = starts[i];
    run.end = starts[i + 1];
    run.style.fontFileUri = kFonts[((fonts >> (2 * i)) & 3) + ((flags & 8) != 0 && i == 0 ? 1 : 0)];
    run.style.fontSize = fontSize + float(i) * 3.0f;
    run.style.letterSpacing = (flags & 4) != 0 ? letterSpacing : 0.0f;
    run.style.finalPass = (flags & 1) != 0;
    run.style.direction = (flags & 16) != 0 ? 2 : 0;
    request.runs.push_back(std::move(run));
  }
  const text::FrameSize frame{width, 1000000.0f};
  text::ShapedTextBlock block(engine.services, request);
  block = engine.text->shapeText(engine.services, block, frame, (flags & 2) != 0);
  block = engine.text->processShapedText(std::move(block), frame);
  block = engine.text->alignShapedText(std::move(block), frame);
  (void)block.caretLines();
  return 0;
}
