// Real glyphs with their text on Cairo document surfaces: the font faces
// made from glyph-run font bytes (kept per canvas, keyed by the bytes) and
// the call that shows a run with its clusters, so that PDF and SVG keep the
// text (selectable, searchable). Faces are made from the fonts as
// EmbeddableFont re-writes them, never from the bytes as they came.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Cairo's context and font face types (cairo_t, cairo_font_face_t).
struct _cairo;
struct _cairo_font_face;
struct FT_LibraryRec_;

namespace qor::gfx {

struct GlyphRun;

class CairoGlyphFonts {
 public:
  CairoGlyphFonts();
  ~CairoGlyphFonts();
  CairoGlyphFonts(const CairoGlyphFonts&) = delete;
  CairoGlyphFonts& operator=(const CairoGlyphFonts&) = delete;

  // Shows the run's glyphs with its text in the context's current source,
  // operator and matrix. False, with nothing drawn, when the run has no
  // font, its bytes are no scalable font or the font cannot be embedded.
  bool show(_cairo* cr, const GlyphRun& run);
  // The URIs of the fonts of runs that `show` refused because their files
  // cannot be embedded (see EmbeddableFont), in the order first met.
  const std::vector<std::string>& unembeddedFonts() const { return unembedded_; }

 private:
  _cairo_font_face* faceFor(const GlyphRun& run);

  std::shared_ptr<FT_LibraryRec_> library_;
  // One face per font file and face index; null for bytes that are no font.
  std::map<std::pair<const std::byte*, unsigned>, _cairo_font_face*> faces_;
  std::vector<std::string> unembedded_;
};

}  // namespace qor::gfx
