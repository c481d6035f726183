#include "engine/text/word_shaping.h"

#include <string>
#include <unordered_map>

namespace qor::text::harfbuzz {

namespace {

bool endsWord(char c) { return c == ' ' || c == '\n'; }

// The end of the piece starting at `start`: past the word and the spaces
// and line breaks after it.
std::int32_t pieceEnd(std::string_view text, std::int32_t start, std::int32_t end) {
  std::int32_t i = start;
  while (i < end && !endsWord(text[std::size_t(i)])) ++i;
  while (i < end && endsWord(text[std::size_t(i)])) ++i;
  return i;
}

// A piece with the byte on either side (HarfBuzz reads them as context).
std::string pieceKey(std::string_view text, std::int32_t start, std::int32_t end) {
  std::string key;
  key.reserve(std::size_t(end - start) + 2);
  key.push_back(start > 0 ? text[std::size_t(start - 1)] : '\0');
  key.append(text.substr(std::size_t(start), std::size_t(end - start)));
  key.push_back(std::size_t(end) < text.size() ? text[std::size_t(end)] : '\0');
  return key;
}

}  // namespace

std::vector<RunGlyph> shapeWordByWord(std::string_view text, std::int32_t start, std::int32_t end,
                                      const ShapePiece& shape) {
  // Glyphs of each piece shaped so far, clusters from the piece's start.
  std::unordered_map<std::string, std::vector<RunGlyph>> shaped;
  std::vector<RunGlyph> glyphs;
  glyphs.reserve(std::size_t(end - start));
  std::vector<RunGlyph> piece;
  for (std::int32_t at = start; at < end;) {
    const std::int32_t next = pieceEnd(text, at, end);
    auto [kept, inserted] = shaped.try_emplace(pieceKey(text, at, next));
    if (inserted) {
      piece.clear();
      shape(at, next, piece);
      for (RunGlyph& glyph : piece) glyph.cluster -= std::uint32_t(at);
      kept->second = piece;
    }
    for (RunGlyph glyph : kept->second) {
      glyph.cluster += std::uint32_t(at);
      glyphs.push_back(glyph);
    }
    at = next;
  }
  return glyphs;
}

}  // namespace qor::text::harfbuzz
