// Props and tags of the text and caption block types: the text and its
// typography, the per-paragraph overrides and the resolved text that
// layout and drawing read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/text/text_enums.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"

namespace qor::designblocks {

// One paragraph override of a text block.
struct TextParagraphProps {
  text::ListStyle listStyle = text::ListStyle::None;
  std::int32_t indentLevel = 0;
  std::optional<types::HorizontalTextAlignment> horizontalAlignment;
  std::int32_t paragraphIndex = 0;
  std::optional<float> lineHeight;
  bool operator==(const TextParagraphProps&) const = default;
};

// The props of text and caption blocks. Run and paragraph ranges refer to
// `text` (UTF-8 bytes).
struct Text : BaseDesignBlockProps {
  std::string text;
  std::string fontFileUri;  // empty: the default font
  std::string typeface;
  std::string externalReference;
  float fontSize = 10.0f;  // points
  types::HorizontalTextAlignment horizontalAlignment = types::HorizontalTextAlignment::Auto;
  types::VerticalTextAlignment verticalAlignment = types::VerticalTextAlignment::Top;
  float lineHeight = 1.0f;
  float letterSpacing = 0.0f;
  float paragraphSpacing = 0.0f;
  bool clipLinesOutsideOfFrame = true;
  bool useLigatures = true;
  bool useKerning = true;
  bool useContextualLigatures = true;
  bool useDiscretionaryLigatures = false;
  text::TextDirection direction = text::TextDirection::Unset;
  std::string styleTag;
  bool automaticFontSizeEnabled = false;
  float minAutomaticFontSize = -1.0f;
  float maxAutomaticFontSize = -1.0f;
  std::optional<std::string> baselinePath;
  float pathOffset = 0.0f;
  bool pathFlipped = false;
  std::string pathExternalRef;
  std::vector<TextRunProps> textRuns;
  std::vector<TextParagraphProps> paragraphOverrides;
  bool operator==(const Text&) const = default;
};

struct TextAtomicRange {
  std::int32_t start = 0;
  std::int32_t length = 0;
  bool operator==(const TextAtomicRange&) const = default;
};

// The text of a block as laid out: variables substituted, cases applied,
// runs split by the fonts actually used.
struct ResolvedTextData {
  std::string text;
  std::vector<TextRunProps> runs;
  std::vector<TextAtomicRange> atomicRanges;
  types::Color fillColor = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
  types::Color backgroundColor = types::Color{types::ColorSpace::sRGB, {}, {}, 1.0f, {}};
  bool fillEnabled = false;
  bool clipLinesOutsideOfFrame = true;
  bool operator==(const ResolvedTextData&) const = default;
};
// The last font of the block that was found loaded: a run whose font is
// still loading is shaped with it.
struct PreviouslyLoadedFont {
  std::string uri;
  bool operator==(const PreviouslyLoadedFont&) const = default;
};

// The block has been laid out with an automatic width or height; an
// automatically sized block then grows from the side its alignment names.
struct WasAutoLayoutedTag {};

// The width an automatically sized block was held to at its page's edge
// while it was edited. `clamped` stays true while the edit goes on; after
// it the width keeps limiting the block until the next edit starts.
struct TextClampedMaxWidth {
  float width = 0.0f;
  bool clamped = false;
  bool operator==(const TextClampedMaxWidth&) const = default;
};

// Blocks whose type measures their content for the layout (text blocks).
struct CanMeasureTag {};
// Caption blocks.
struct Caption : BaseDesignBlockProps {};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::ResolvedTextData>;
extern template class qor::ecs::Storage<qor::designblocks::Text>;
