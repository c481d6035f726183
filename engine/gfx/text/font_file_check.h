// Whether font bytes may be used at all. HarfBuzz's sanitizer is the judge:
// it is stricter than FreeType, which opens files whose table directory
// points past their end, and every font the engine shapes, draws or embeds
// must pass it first.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace qor::gfx {

// True when HarfBuzz reads face `faceIndex` of the bytes as a font with at
// least one glyph: its table directory and glyph count pass the sanitizer.
bool isUsableFontFile(std::span<const std::byte> bytes, unsigned faceIndex = 0);

// Why bytes that isUsableFontFile refuses are no font the engine can use,
// in words for people: "the file is empty", "the file is image/png, not a
// TrueType or OpenType font", "WOFF fonts are not read: ...", or that the
// tables of a TrueType or OpenType file do not pass the check.
std::string fontRefusalReason(std::span<const std::byte> bytes);

}  // namespace qor::gfx
