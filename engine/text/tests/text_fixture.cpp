/*
 * Builds a small text engine whose registry holds a font source and a HarfBuzz service, and takes
 * a request through shaping, processing and alignment in that order. The font source looks at its
 * pending set first, then at bytes in memory, then on disk, so a test steers the outcome by
 * editing those members. The other helpers build a one-run request and reduce results to values
 * that are easy to compare.
 */
#include "engine/text/tests/text_fixture.h"

#include <algorithm>
#include <cstring>
#include <utility>


namespace qor::text::testing {

namespace {

std::string pathOf(const std::string& uri) { return uri.starts_with("file://") ? uri.substr(7) : std::string(); }

}  // namespace

FontDataState FileFontSource::requestFont(core::ServiceRegistry&, const std::string& uri, bool) {
  // Recorded before any answer, so pending, failed and repeated requests are listed too.
  requests.push_back(uri);
  if (pending.count(uri)) return FontDataState::Pending;
  for (const auto& [name, bytes] : memoryFonts) {
    if (name == uri) return FontDataState::Ready;
  }
  const std::string path = pathOf(uri);
  if (path.empty()) return FontDataState::Failed;
  return types::Data::fromFile(path.c_str()) ? FontDataState::Ready : FontDataState::Failed;
}

std::optional<types::Data> FileFontSource::fontData(core::ServiceRegistry&, const std::string& uri) {
  if (pending.count(uri)) return std::nullopt;
  for (const auto& [name, bytes] : memoryFonts) {
    if (name != uri) continue;
    // Each call hands over a fresh copy, leaving the stored bytes for later calls.
    auto array = std::make_unique<std::byte[]>(bytes.size());
    if (!bytes.empty()) std::memcpy(array.get(), bytes.data(), bytes.size());
    return types::Data(std::move(array), std::uint32_t(bytes.size()));
  }
  const std::string path = pathOf(uri);
  if (path.empty()) return std::nullopt;
  auto data = types::Data::fromFile(path.c_str());
  if (!data) return std::nullopt;
  return *std::move(data);
}

TextEngine::TextEngine(harfbuzz::HarfBuzzTextService::Clock clock) {
  fonts = &services.add(std::make_unique<FileFontSource>());
  text = &services.add(std::make_unique<harfbuzz::HarfBuzzTextService>(std::move(clock)));
}

ShapedTextBlock TextEngine::layout(const TextShapingRequest& request, FrameSize frame, bool unboundedWidth) {
  ShapedTextBlock block(services, request);
  block = text->shapeText(services, block, frame, unboundedWidth);
  block = text->processShapedText(std::move(block), frame);
  return text->alignShapedText(std::move(block), frame);
}

TextShapingRequest oneRun(const std::string& text, const std::string& font, float size) {
  TextShapingRequest request;
  request.text = text;
  TextShapingRun run;
  run.start = 0;
  // One past the last byte, so an empty text still gets a run from 0 to 1.
  run.end = std::int32_t(text.size()) + 1;
  run.style.fontFileUri = font;
  run.style.fontSize = size;
  run.style.finalPass = true;
  request.runs.push_back(run);
  return request;
}

std::vector<std::string> lineTexts(const ShapedTextBlock& block) {
  std::vector<std::string> texts;
  const std::int32_t n = std::int32_t(block.text.size());
  for (const TextLine& line : block.lines) {
    const std::int32_t start = std::clamp(line.textStart, 0, n);
    // Bounded below by start, so the length is never negative: with 3 bytes, a line from 3 to 4
    // gives an empty string.
    const std::int32_t end = std::clamp(line.textEnd, start, n);
    texts.push_back(block.text.substr(std::size_t(start), std::size_t(end - start)));
  }
  return texts;
}

gfx::Rect coveredPixelBounds(const gfx::Pixmap& pixels) {
  // Starts inside out, so the first covered pixel sets all four edges: (2, 5) alone gives {2, 5,
  // 3, 6}.
  gfx::Rect covered{1e9f, 1e9f, -1e9f, -1e9f};
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      if (pixels.getColor(x, y).a < 0.25f) continue;
      covered = {std::min(covered.left, float(x)), std::min(covered.top, float(y)), std::max(covered.right, float(x + 1)),
                 std::max(covered.bottom, float(y + 1))};
    }
  }
  return covered;
}

}  // namespace qor::text::testing
