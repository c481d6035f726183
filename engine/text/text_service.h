// The text service interface, the description of a text to shape and the
// shaped-text cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/model/text/font_metrics.h"
#include "engine/text/shaped_text_block.h"
#include "engine/types/color.h"

namespace qor::text {

// The style of one run.
struct TextRunStyle {
  std::uint8_t direction = 0;  // TextDirection
  float horizontalAlignmentFactor = 0.0f;
  float verticalAlignmentFactor = 0.0f;
  std::uint8_t horizontalAlignment = 4;
  std::uint8_t verticalAlignment = 0;
  float lineHeight = 1.0f;
  float letterSpacing = 0.0f;
  float kerning = 0.0f;  // pixels
  float paragraphSpacing = 0.0f;
  std::string fontFileUri;
  float fontSize = 1.0f;
  types::Color color;
  std::string styleTag;
  bool useKerning = true;
  bool useLigatures = true;
  bool useContextualLigatures = true;
  bool useDiscretionaryLigatures = false;
  bool finalPass = false;
  bool clipLinesOutsideOfFrame = false;

  bool operator==(const TextRunStyle&) const = default;
};

// One styled run over the bytes [start, end) of the text.
struct TextShapingRun {
  std::int32_t start = 0;
  std::int32_t end = 0;
  TextRunStyle style;
};

// A text description handed to the text service.
struct TextShapingRequest {
  std::string text;  // UTF-8
  std::vector<TextShapingRun> runs;
  std::vector<AtomicRange> atomicRanges;
  std::vector<TextShapingParagraph> paragraphs;
  bool linesOutsideOfFrameVisible = true;
};

// The limits of a layout in pixels. An unconstrained side is 1000000.
struct FrameSize {
  float width = 0.0f;
  float height = 0.0f;
};

// The engine's text backend. A text block is laid out in three steps, each
// on the previous step's result: shapeText, processShapedText,
// alignShapedText. The last two take the block to change by value: a long
// text's block is large, and a caller done with it moves it in.
class ITextService : public core::Service<ITextService> {
 public:
  // Shapes the runs, breaks the text into lines for the frame width (no
  // wrapping when `unboundedWidth` is set) and measures the lines.
  virtual ShapedTextBlock shapeText(core::ServiceRegistry& services, const ShapedTextBlock& block,
                                    const FrameSize& frame, bool unboundedWidth) = 0;
  virtual ShapedTextBlock processShapedText(ShapedTextBlock block, const FrameSize& frame) = 0;
  // Places the lines and the block in the frame and hides the lines
  // outside it.
  virtual ShapedTextBlock alignShapedText(ShapedTextBlock block, const FrameSize& frame) = 0;
  // A new font record owned by the caller (hand it back with releaseFont);
  // empty for an empty URI.
  virtual TextShapeData* createFont(core::ServiceRegistry& services, const std::string& fontUri) = 0;
  // The service's cached record of a loaded font; null when the URI is
  // empty or the font is not loaded (yet).
  virtual TextShapeData* getFont(core::ServiceRegistry& services, const std::string& fontUri) = 0;
  // True when the font has a glyph for the first character of the UTF-8
  // text (also when no font is given).
  virtual bool fontSupportsText(const char* text, std::size_t length, TextShapeData* font) = 0;
  virtual void releaseFont(TextShapeData* font) = 0;
  // Absent for no font and for bytes that are not a font.
  virtual std::optional<FontMetrics> getFontMetrics(const TextShapeData* font) = 0;
  // Releases cached fonts nobody asked for in more than 20 seconds.
  virtual void evictUnusedFonts() = 0;
  // Byte offsets of the grapheme cluster starts, from 0; the last entry is
  // the text length.
  virtual std::vector<std::int32_t> getGraphemeBoundaries(const std::string& text) = 0;
};

// Key of the shaped-text cache: a description and the constraints it was
// shaped under. The block is not compared: equal keys of two blocks share
// one entry.
struct TextShapeCacheKey {
  TextShapingRequest request;
  std::int32_t block = -1;  // -1 for shapes of no block (page titles)
  float width = 0.0f;
  float height = 0.0f;
  bool automaticFontSizeEnabled = false;
  float minimum = -1.0f;
  float maximum = -1.0f;
  bool noWrap = false;  // laid out as one line (text on a path)

  bool operator==(const TextShapeCacheKey& other) const;
};

struct TextShapeCacheKeyHash {
  std::size_t operator()(const TextShapeCacheKey& key) const;
};

// Recently shaped text, emptied by the engine clean-up. May be absent from
// the service registry. Holds at most `capacity` keys and at most two per
// block; shapes of no block are exempt from the per-block limit. The blocks
// are shared, not copied: a long text's shape is as large as its text many
// times over.
class TextShapeCacheService : public core::Service<TextShapeCacheService> {
 public:
  explicit TextShapeCacheService(core::EngineCleanupService& cleanup);
  ~TextShapeCacheService() override;

  // The block stored under an equal key, or null.
  virtual std::shared_ptr<const ShapedTextBlock> lookup(const TextShapeCacheKey& key) const;
  // The newest block stored under a key of the same block that is equal but
  // for its height, or null.
  virtual std::shared_ptr<const ShapedTextBlock> lookupAtOtherHeight(const TextShapeCacheKey& key) const;
  // Stores the block unless a font of the description is not loaded: text
  // shaped with a stand-in font is never cached.
  virtual void store(core::ServiceRegistry& services, const TextShapeCacheKey& key,
                     std::shared_ptr<const ShapedTextBlock> block);
  virtual void clear();
  // Takes effect at the next store.
  virtual void setCapacity(std::uint64_t capacity);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qor::text
