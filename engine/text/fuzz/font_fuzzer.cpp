// Feeds arbitrary bytes to the engine's font path as a text run's font: the
// text service loads them (loadFontFace), shapes and lays out a short text
// of several scripts, answers coverage and metrics questions, and the text
// is drawn into a page of a PDF document (which embeds the font) and into
// pixels; the typeface of overlay labels reads the same bytes. Built only
// with clang and libFuzzer (see scripts/fuzz.sh, which makes the seeds from
// fonts Debian ships); font.dict beside this file lists table tags and
// CFF operators for the mutations.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/gfx/cairo/document_writer.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/gfx/text/typeface.h"
#include "engine/text/font_source.h"
#include "engine/text/harfbuzz_text_service.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_shape_data.h"

namespace {

using namespace qor;

const std::string kUri = "bytes://fuzz/font.ttf";
// Latin with ligatures and accents, Greek, Arabic digits and letters,
// Devanagari with a conjunct, Han: HarfBuzz's shapers and the font's
// substitution tables all get a turn.
const std::string kText = "Hello World ffi fl \xC3\xA9 \xCE\xA9 \xD9\xA1\xD9\xA2 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 "
                          "\xE0\xA4\xB8\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xAF \xE4\xB8\xAD\n123";

// Serves the input as the only font, which is also the default font.
class InputFontSource final : public text::FontSource {
 public:
  text::FontDataState requestFont(core::ServiceRegistry&, const std::string&, bool) override {
    return text::FontDataState::Ready;
  }
  std::optional<types::Data> fontData(core::ServiceRegistry&, const std::string&) override {
    if (bytes.empty()) return std::nullopt;
    auto array = std::make_unique<std::byte[]>(bytes.size());
    std::memcpy(array.get(), bytes.data(), bytes.size());
    return types::Data(std::move(array), std::uint32_t(bytes.size()));
  }
  text::TextSettings settings(core::ServiceRegistry&) override { return {kUri, 0.75f, true, {}}; }

  std::vector<std::uint8_t> bytes;
};

text::TextShapingRequest request(const std::string& fontUri) {
  text::TextShapingRequest request;
  request.text = kText;
  text::TextShapingRun run;
  run.start = 0;
  run.end = std::int32_t(kText.size()) + 1;
  run.style.fontFileUri = fontUri;
  run.style.fontSize = 24;
  run.style.finalPass = true;
  request.runs.push_back(run);
  return request;
}

void drawInto(gfx::Canvas& canvas, const text::ShapedTextBlock& block) {
  text::drawShapedText(canvas, block, gfx::Matrix::translate(8, 8));
}

void drawDocumentAndPixels(const text::ShapedTextBlock& block) {
  auto document = gfx::DocumentWriter::make(gfx::DocumentWriter::Kind::PDF);
  if (gfx::Canvas* page = document->beginPage(320, 160)) drawInto(*page, block);
  (void)document->close();
  if (auto surface = gfx::Surface::makeRaster(320, 160)) drawInto(*surface->getCanvas(), block);
}

// The overlay labels' typeface over the same bytes.
void drawWithTypeface(const std::vector<std::uint8_t>& bytes) {
  auto copy = std::make_shared<const std::vector<std::uint8_t>>(bytes);
  const auto typeface = gfx::Typeface::makeFromData(copy);
  if (!typeface) return;
  const gfx::Font font(typeface, 16);
  (void)font.textPath(U"Hi \u00E9\u03A9", {4, 20});
  (void)font.measure(U"fi");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A text service of its own per input: its caches hold no font of an
  // earlier one.
  core::ServiceRegistry services;
  auto& fonts = services.add(std::make_unique<InputFontSource>());
  fonts.bytes.assign(data, data + size);
  auto& textService = services.add(std::make_unique<text::harfbuzz::HarfBuzzTextService>(&std::chrono::steady_clock::now));

  for (const std::string& uri : {kUri, kUri + "#wght=700&ital=1"}) {
    text::ShapedTextBlock block(services, request(uri));
    block = textService.shapeText(services, block, {300, 1000}, false);
    block = textService.alignShapedText(std::move(block), {300, 1000});
    (void)block.caretLines();
    drawDocumentAndPixels(block);
  }
  if (text::TextShapeData* font = textService.getFont(services, kUri)) {
    (void)textService.fontSupportsText("A", 1, font);
    (void)textService.fontSupportsText("\xD8\xB3", 2, font);
    (void)textService.getFontMetrics(font);
  }
  drawWithTypeface(fonts.bytes);
  return 0;
}
