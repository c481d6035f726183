// The text service of the text module. Owed by the text area (shaping and
// layout over HarfBuzz, FreeType and libunibreak; the shaped-text cache):
// until it is built the text service loads no font and lays nothing out,
// and the shaped-text cache (engine/text/text_shape_cache_service.cpp) keeps
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/shell.h"
#include "engine/text/text_service.h"

namespace qor::text::harfbuzz {

class HarfBuzzTextService : public ITextService, public shells::Shell {
 public:
  // Hands the block back as it came: no font is loaded, so nothing is laid out.
  ShapedTextBlock layoutText(core::ServiceRegistry& services, const ShapedTextBlock& block, const FrameSize& limit,
                             bool finalPass) override;
  // No face can be had.
  TextShapeData* getFontFace(core::ServiceRegistry& services, const std::string& fontUri) override;
  // True when no face is given; false for a face, since none is ever loaded.
  bool hasGlyphs(const char* text, std::size_t length, TextShapeData* face) override;
  // Grapheme cluster starts by the Unicode rules, from 0 to the text length.
  std::vector<std::int32_t> getGraphemeBoundaries(const std::string& text) override;
};

}  // namespace qor::text::harfbuzz
