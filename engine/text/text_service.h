// The text service interface and the shaped-text cache, as far as code
// outside the text area uses them. The implementations (and the remaining
// operations and fields of these types) belong to the text area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/service.h"

namespace qor::core {
class ServiceRegistry;
class EngineCleanupService;
}  // namespace qor::core

namespace qor::text {

// The style of one run. Fields not listed keep the values of a new style.
struct TextRunStyle {
  std::string fontFileUri;
  float fontSize = 1.0f;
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
  bool linesOutsideOfFrameVisible = true;
};

// The limits of a layout: width and height.
struct FrameSize {
  float width = 0.0f;
  float height = 0.0f;
};

// The text service's record of a loaded font face.
struct TextShapeData;

// Shaped and laid-out text.
class ShapedTextBlock {
 public:
  // A block made for the description, ready for ITextService::layoutText.
  ShapedTextBlock(core::ServiceRegistry& services, const TextShapingRequest& request);

  std::string text;  // the whole text of the block
};

class ITextService : public core::Service<ITextService> {
 public:
  virtual ShapedTextBlock layoutText(core::ServiceRegistry& services, const ShapedTextBlock& block,
                                     const FrameSize& limit, bool finalPass) = 0;
  // The face of a font file; null when the URI is empty or no face can be had.
  virtual TextShapeData* getFontFace(core::ServiceRegistry& services, const std::string& fontUri) = 0;
  // True when the face has a glyph for every character of the UTF-8 text
  // (also when the record holds no face).
  virtual bool hasGlyphs(const char* text, std::size_t length, TextShapeData* face) = 0;
  // Byte offsets of the grapheme cluster starts, from 0 to the text length.
  virtual std::vector<std::int32_t> getGraphemeBoundaries(const std::string& text) = 0;
};

// Key of the shaped-text cache: a description and the constraints it was
// shaped under.
struct TextShapeCacheKey {
  TextShapingRequest request;
  std::int32_t block = -1;
  std::uint64_t constraints = 0;
  bool automaticFontSizeEnabled = false;
  float minimum = -1.0f;
  float maximum = -1.0f;
};

// Recently shaped text, emptied by the engine clean-up. May be absent from
// the service registry.
class TextShapeCacheService : public core::Service<TextShapeCacheService> {
 public:
  explicit TextShapeCacheService(core::EngineCleanupService& cleanup);
  ~TextShapeCacheService() override;

  // A copy of the block stored under an equal key.
  virtual std::optional<ShapedTextBlock> find(const TextShapeCacheKey& key) const;
  // Stores a copy of the block under the key.
  virtual void insert(core::ServiceRegistry& services, const TextShapeCacheKey& key, const ShapedTextBlock& block);
};

}  // namespace qor::text
