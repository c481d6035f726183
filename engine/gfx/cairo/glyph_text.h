// Real glyphs with their text on Cairo document surfaces: the font faces
// made from glyph-run font bytes (kept per canvas, keyed by the bytes) and
// the call that shows a run with its clusters, so that PDF and SVG keep the
// text (selectable, searchable). Faces are made from the fonts as
// EmbeddableFont re-writes them, never from the bytes as they came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Cairo's context and font face types (cairo_t, cairo_font_face_t).
struct _cairo;
struct _cairo_font_face;
struct FT_LibraryRec_;

namespace qor::gfx {

class EmbeddableFont;
struct GlyphRun;

class CairoGlyphFonts {
 public:
  CairoGlyphFonts();
  ~CairoGlyphFonts();
  CairoGlyphFonts(const CairoGlyphFonts&) = delete;
  CairoGlyphFonts& operator=(const CairoGlyphFonts&) = delete;

  // Shows the run's glyphs with its text in the context's current source,
  // operator and matrix. False, with nothing drawn, when the run has no
  // font, its bytes are no scalable font, the font cannot be embedded or
  // the run is at a design position other than a variable font's default.
  bool show(_cairo* cr, const GlyphRun& run);
  // The URIs of the fonts of runs that `show` refused because their files
  // cannot be embedded (see EmbeddableFont), in the order first met.
  const std::vector<std::string>& unembeddedFonts() const { return unembedded_; }

 private:
  // A font file's face and the re-written font it reads; both null for
  // fonts that cannot be shown as glyphs.
  struct Face {
    _cairo_font_face* face = nullptr;
    std::shared_ptr<const EmbeddableFont> font;
  };
  const Face& faceFor(const GlyphRun& run);

  std::shared_ptr<FT_LibraryRec_> library_;
  // One face per font file and face index.
  std::map<std::pair<const std::byte*, std::uint32_t>, Face> faces_;
  std::vector<std::string> unembedded_;
};

}  // namespace qor::gfx
