// The text service over FreeType, HarfBuzz and ICU.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/text/grapheme_boundary_memo.h"
#include "engine/text/run_glyph_cache.h"
#include "engine/text/text_service.h"

struct FT_LibraryRec_;

namespace qor::text::harfbuzz {

class HarfBuzzTextService : public ITextService {
 public:
  // The time font use is measured in.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit HarfBuzzTextService(Clock clock = &std::chrono::steady_clock::now);
  ~HarfBuzzTextService() override;

  ShapedTextBlock shapeText(core::ServiceRegistry& services, const ShapedTextBlock& block, const FrameSize& frame,
                            bool unboundedWidth) override;
  ShapedTextBlock processShapedText(ShapedTextBlock block, const FrameSize& frame) override;
  ShapedTextBlock alignShapedText(ShapedTextBlock block, const FrameSize& frame) override;
  TextShapeData* createFont(core::ServiceRegistry& services, const std::string& fontUri) override;
  TextShapeData* getFont(core::ServiceRegistry& services, const std::string& fontUri) override;
  bool fontSupportsText(const char* text, std::size_t length, TextShapeData* font) override;
  void releaseFont(TextShapeData* font) override;
  std::optional<FontMetrics> getFontMetrics(const TextShapeData* font) override;
  void evictUnusedFonts() override;
  std::vector<std::int32_t> getGraphemeBoundaries(const std::string& text) override;

  // Fonts (records of getFont and the fonts shaping shares) whose last use
  // is older than this are evicted, with the coverage answers about them.
  static constexpr std::chrono::nanoseconds kFontIdleLimit{20000000000};
  // Answers of fontSupportsText kept per font; the oldest go first.
  static constexpr std::size_t kSupportMemoLimit = 4096;

  const std::shared_ptr<FT_LibraryRec_>& library() const { return library_; }
  std::size_t cachedFontCount() const { return fontCache_.size(); }
  // The answers of fontSupportsText kept for the font of the URI.
  std::size_t supportMemoSize(const std::string& fontUri) const {
    const auto found = textSupportCache_.find(fontUri);
    return found != textSupportCache_.end() ? found->second.answers.size() : 0;
  }

  std::size_t sharedShapingFontCount() const { return shapingFonts_.size(); }
  // The long runs whose glyphs are kept (run_glyph_cache.h).
  std::size_t keptRunGlyphCount() const { return glyphCache_.size(); }
  // The fonts that coverage answers are kept for.
  std::size_t supportMemoCount() const { return textSupportCache_.size(); }

 private:
  struct FontCacheEntry {
    std::string fontUri;
    TextShapeData* font = nullptr;
    std::chrono::steady_clock::time_point lastAccess;
  };
  struct SupportMemo {
    std::unordered_map<std::string, bool> answers;
    std::list<std::string> order;  // oldest first
  };
  Clock clock_;
  std::shared_ptr<FT_LibraryRec_> library_;
  std::unordered_map<std::string, FontCacheEntry> fontCache_;
  std::unordered_map<std::string, SupportMemo> textSupportCache_;
  // Loaded fonts that shaping shares between runs and blocks, by URI.
  struct SharedFont {
    std::shared_ptr<TextShapeData> font;
    std::chrono::steady_clock::time_point lastAccess;
  };
  std::unordered_map<std::string, SharedFont> shapingFonts_;
  // The glyphs of long runs, kept while their fonts are shared.
  RunGlyphCache glyphCache_;
  GraphemeBoundaryMemo graphemes_;
};

}  // namespace qor::text::harfbuzz
