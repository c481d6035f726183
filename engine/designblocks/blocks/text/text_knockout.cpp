/*
 * Works from the resolved text data alone, without looking at the registry.
 */
#include "engine/designblocks/blocks/text/text_knockout.h"

#include "engine/model/designblocks/text_block_kinds.h"

namespace qor::designblocks {

bool textKnocksOutBackground(const ResolvedTextData& resolved, const types::Color& box) {
  const bool boxVisible = box.colorSpace != types::ColorSpace::sRGB || box.components.w > 0.0f;
  const types::Color& fill = resolved.fillColor;
  // Opaque glyphs, with an alpha of 1, cover the box anyway, so only lower values such as 0.5 need
  // the knockout.
  return boxVisible && resolved.fillEnabled && fill.colorSpace == types::ColorSpace::sRGB && fill.components.w < 1.0f;
}

bool textKnocksOutBackground(const ResolvedTextData& resolved) {
  return textKnocksOutBackground(resolved, resolved.backgroundColor);
}

}  // namespace qor::designblocks
