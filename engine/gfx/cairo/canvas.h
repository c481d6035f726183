// A canvas that draws with Cairo: into premultiplied BGRA pixels, or onto
// the pages of a PDF or SVG document.
//
// Draws keep the behaviour the scene drawing code expects: antialiasing
// only when the paint or clip asks for it; strokes of width 0 are one
// device pixel wide; every blender changes only the pixels a draw covers
// (blend = lerp(dst, blend(src, dst), coverage)); layers composite with
// their paint's alpha, blender and image filter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/pixmap.h"

// Cairo's surface type (cairo_surface_t).
struct _cairo_surface;

namespace qor::gfx {

struct CairoDocumentResources;

class CairoCanvas final : public Canvas {
 public:
  // The largest side Cairo's raster surfaces take.
  static constexpr int kMaxSide = 32767;

  // Draws into `pixels`, which must stay alive as long as the canvas; they
  // must be premultiplied BGRA with rows of at least 4 x width bytes,
  // 4-byte aligned. Nothing otherwise, or when a side exceeds kMaxSide.
  static std::unique_ptr<CairoCanvas> make(const Pixmap& pixels);
  // Draws onto a Cairo surface of `width` x `height` units (a document
  // page); the canvas takes a reference to the surface. Blenders without a
  // Cairo operator draw source-over on surfaces that are not raster. The
  // pages of one document share `document`, so that each font and picture
  // goes into the document once (a canvas without makes its own).
  static std::unique_ptr<CairoCanvas> makeForSurface(_cairo_surface* surface, int width, int height,
                                                     std::shared_ptr<CairoDocumentResources> document = nullptr);
  ~CairoCanvas() override;

  // Makes every finished draw visible in the pixels (layers still open are
  // not composited).
  void flush();
  // The URIs of the fonts whose glyphs went as outlines on this document
  // page (and the pages before it that shared its fonts) because they
  // cannot be embedded.
  std::vector<std::string> unembeddedFonts() const;
  DocumentColors* documentColors() override;
  bool blends(const Blender& blender) const override;

 protected:
  void onDrawPath(const Path& path, const Paint& paint) override;
  // Sampled where the whole picture would be (picture_part.h).
  void onDrawImagePart(const std::shared_ptr<const Image>& image, const PicturePart& part,
                       const SamplingOptions& sampling, const Paint* paint) override;
  // On document surfaces solid fills write the glyphs with their text; on
  // raster surfaces solid fills of antialiased glyphs come from the glyph
  // mask cache (glyph_run_coverage.h); everything else fills the outlines.
  void onDrawGlyphRun(const GlyphRun& run, const Paint& paint) override;
  void onSave() override;
  void onSaveLayer(const SaveLayerRec& rec) override;
  void onRestore(bool layer) override;
  void onClipPath(const Path& path, ClipOp op, bool antiAlias) override;

 private:
  struct Impl;
  CairoCanvas(int width, int height, std::unique_ptr<Impl> impl);
  // The run drawn from glyph masks in `color`; false, with nothing drawn,
  // when the paint or the run needs its outlines filled.
  bool drawGlyphMasks(const GlyphRun& run, const Paint& paint, const Color4f& color);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor::gfx
