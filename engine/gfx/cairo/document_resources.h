// What the pages of one Cairo document share, so that the document holds
// each of them once: the faces of the fonts its text shows, and a Cairo
// surface per picture its pages draw (Cairo writes a picture once for all
// uses of one surface; surfaces made anew for each draw become copies of
// it, within layers even when they carry the same unique id). Pictures
// drawn anew with the same pixels (a gradient of one size on many pages)
// share the surface of the first. A PDF's pages hold the JPEG files they
// draw as they are (jpeg_pictures.h), and share its ink colours.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/gfx/cairo/glyph_text.h"
#include "engine/gfx/cairo/jpeg_pictures.h"
#include "engine/gfx/pdf/document_colors.h"

// Cairo's surface type (cairo_surface_t).
struct _cairo_surface;

namespace qor::gfx {

class Bitmap;
class Image;

// A new surface over `pixels` (the image's own, or one of its reduced
// levels) that keeps the image alive; null when Cairo cannot make one.
// `opaque` pixels (every alpha 255) make a surface without alpha.
_cairo_surface* makeImageSurface(const std::shared_ptr<const Image>& image, const Bitmap& pixels,
                                 bool opaque = false);

class CairoDocumentImages {
 public:
  CairoDocumentImages() = default;
  ~CairoDocumentImages();
  CairoDocumentImages(const CairoDocumentImages&) = delete;
  CairoDocumentImages& operator=(const CairoDocumentImages&) = delete;

  // A new reference to the document's surface over `pixels`, made by
  // makeImageSurface on first use.
  _cairo_surface* surfaceFor(const std::shared_ptr<const Image>& image, const Bitmap& pixels);
  // What `pixels` of `image` are drawn from: the surface of the image's
  // JPEG file where the document holds JPEG files and the file can be held
  // as it is, else surfaceFor's (with the identity). A null surface where
  // Cairo cannot make one.
  CairoPicture pictureFor(const std::shared_ptr<const Image>& image, const Bitmap& pixels);
  // Makes pictureFor hold JPEG files as they are (a PDF's pages; an SVG
  // holds pixels).
  void holdJpegFiles() { jpegs_.emplace(); }
  // Whether pictureFor has held a JPEG file of inverted CMYK.
  bool holdsInvertedCmyk() const { return jpegs_ && jpegs_->holdsInvertedCmyk(); }
  // The JPEG files pictureFor has held whose bytes Cairo was given in
  // another form.
  std::vector<GivenPictureBytes> givenJpegBytes() const {
    return jpegs_ ? jpegs_->givenBytes() : std::vector<GivenPictureBytes>{};
  }

 private:
  // The surface of a picture with the same size and pixels, or null.
  _cairo_surface* samePixels(std::size_t hash, const Bitmap& pixels) const;

  // By image id and the pixels' address and size; each entry holds a
  // reference.
  std::map<std::tuple<std::uint32_t, const void*, int, int>, _cairo_surface*> surfaces_;
  // The surfaces above by the hash of their pixels (no references).
  std::unordered_multimap<std::size_t, _cairo_surface*> byPixels_;
  std::optional<CairoJpegPictures> jpegs_;
};

struct CairoDocumentResources {
  CairoGlyphFonts fonts;
  CairoDocumentImages images;
  // Only a PDF's pages have ink colours; null for other documents.
  std::unique_ptr<DocumentColors> colors;
};

}  // namespace qor::gfx
