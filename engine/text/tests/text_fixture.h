// A text service over font files of the local file system, for the tests
// of the text area. The fonts are Debian's (scripts/setup.sh installs them).
#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/text/font_source.h"
#include "engine/text/harfbuzz_text_service.h"
#include "engine/text/text_service.h"

namespace qor::text::testing {

inline const std::string kDejaVu = "file:///usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kInter = "file:///usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
inline const std::string kEmoji = "file:///usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
inline const std::string kDevanagari = "file:///usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
inline const std::string kArabic = "file:///usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";

// Reads "file://" URIs; URIs in `pending` are still loading, "bytes://"
// URIs give the bytes stored under them.
class FileFontSource final : public FontSource {
 public:
  FontDataState requestFont(core::ServiceRegistry& services, const std::string& uri, bool persistent) override;
  std::optional<types::Data> fontData(core::ServiceRegistry& services, const std::string& uri) override;
  TextSettings settings(core::ServiceRegistry&) override { return textSettings; }

  TextSettings textSettings{kDejaVu, 0.75f, true, {}};
  std::set<std::string> pending;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> memoryFonts;
  std::vector<std::string> requests;
};

struct TextEngine {
  explicit TextEngine(harfbuzz::HarfBuzzTextService::Clock clock = &std::chrono::steady_clock::now);
  core::ServiceRegistry services;
  harfbuzz::HarfBuzzTextService* text = nullptr;
  FileFontSource* fonts = nullptr;

  // Shapes, processes and aligns the description in the frame.
  ShapedTextBlock layout(const TextShapingRequest& request, FrameSize frame, bool unboundedWidth = false);
};

// A description of one run over the whole text.
TextShapingRequest oneRun(const std::string& text, const std::string& font, float size);

// The text of each line.
std::vector<std::string> lineTexts(const ShapedTextBlock& block);

// The bounds of the pixels whose alpha is a quarter or more, each pixel the
// unit square at its coordinates; {1e9, 1e9, -1e9, -1e9} when there are none.
gfx::Rect coveredPixelBounds(const gfx::Pixmap& pixels);

}  // namespace qor::text::testing
