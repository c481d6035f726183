// Whether font bytes may be used at all. HarfBuzz's sanitizer is the judge:
// it is stricter than FreeType, which opens files whose table directory
// points past their end, and every font the engine shapes, draws or embeds
// must pass it first.
#pragma once

#include <cstddef>
#include <span>

namespace qor::gfx {

// True when HarfBuzz reads face `faceIndex` of the bytes as a font with at
// least one glyph: its table directory and glyph count pass the sanitizer.
bool isUsableFontFile(std::span<const std::byte> bytes, unsigned faceIndex = 0);

}  // namespace qor::gfx
