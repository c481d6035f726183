// Fonts as document surfaces get them. Cairo subsets the fonts a PDF
// embeds with parsers of its own, which hostile tables crash (the process
// ends in the middle of writing the document); so Cairo never sees a font
// file as it came: HarfBuzz's subsetter first re-writes it with all its
// glyphs, and only tables HarfBuzz wrote reach Cairo. A font HarfBuzz cannot
// re-write is not embedded; its glyphs are drawn as outlines instead.
//
// A variable font is re-written as its default instance, without its
// variation tables: Cairo 1.16 embeds a variable font's default outlines
// whatever the position and leaks the axis description of every variable
// face it is given, and HarfBuzz 6.0's instancer, which could make other
// positions, frees memory it does not own on hostile glyph data. Text at
// another position goes as outlines (see `isAtDefault`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

struct hb_blob_t;

namespace qor::gfx {

// A design position: (axis tag, value) pairs such as ('wght', 700).
using FontAxisValues = std::vector<std::pair<std::uint32_t, float>>;

// A re-written font file: one face (index 0), the glyph ids of the file it
// was made from.
class EmbeddableFont {
 public:
  ~EmbeddableFont();
  EmbeddableFont(const EmbeddableFont&) = delete;
  EmbeddableFont& operator=(const EmbeddableFont&) = delete;

  std::span<const std::byte> bytes() const { return bytes_; }
  // Whether the re-written font shows the position: every axis of the
  // source that the position names is at its default value (axes the
  // source lacks do not count).
  bool isAtDefault(const FontAxisValues& position) const;

  // Face `faceIndex` of the font file re-written; null when HarfBuzz's
  // sanitizer refuses the file or its subsetter cannot re-write it. No
  // cache.
  static std::shared_ptr<const EmbeddableFont> make(std::span<const std::byte> file, unsigned faceIndex);

 private:
  EmbeddableFont(hb_blob_t* blob, FontAxisValues defaults);
  hb_blob_t* blob_;
  std::span<const std::byte> bytes_;
  FontAxisValues defaults_;  // the source's axes at their defaults
};

// EmbeddableFont::make for the font file `data` (`size` bytes), made once
// per file and face and kept for as long as the file's bytes live (the
// least recently used go first when the kept fonts pass
// kEmbeddableFontCacheLimit bytes); refusals are kept too. Thread-safe.
std::shared_ptr<const EmbeddableFont> embeddableFont(const std::shared_ptr<const std::byte[]>& data, std::uint32_t size,
                                                     std::uint32_t faceIndex);

inline constexpr std::size_t kEmbeddableFontCacheLimit = std::size_t(256) << 20;

}  // namespace qor::gfx
