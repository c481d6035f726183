// The JPEG files that a PDF's pages draw, held as they are: each file is
// one Cairo surface of its stored picture that carries the file's bytes as
// its JPEG data, which Cairo's PDF surface writes in place of the pixels
// (a DCT-encoded picture), once for every image and page that draws the
// file. The surface keeps pixels as well, for what Cairo draws into
// pixels itself; a turned file keeps them in its stored orientation, the
// upright ones turned back, and is drawn upright through its matrix. A
// file with fill bytes that Cairo does not pass over is given to it
// without them (and a comment segment that tells the copy apart from every
// other file and copy), and the finished PDF holds the file's own bytes
// again (pdf/given_picture_bytes.h); so is a file whose bytes hold
// "endstream", as itself, so that its stream's length is written where
// the stream is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/gfx/core/matrix.h"
#include "engine/gfx/pdf/given_picture_bytes.h"

// Cairo's surface type (cairo_surface_t).
struct _cairo_surface;

namespace qor::gfx {

class Bitmap;
class Image;

// A surface that pixels are drawn from, and where they lie on it.
struct CairoPicture {
  _cairo_surface* surface = nullptr;
  // From the pixels' space to the surface's.
  Matrix toSurface;
  // The surface is a JPEG file held as it is. Cairo's PDF surface writes a
  // picture once for each filter it is drawn with (as the image's
  // interpolation flag), so that a held file is drawn with one filter,
  // whatever the sampling: the linear one its drawings use.
  bool heldFile = false;
};

class CairoJpegPictures {
 public:
  CairoJpegPictures() = default;
  ~CairoJpegPictures();
  CairoJpegPictures(const CairoJpegPictures&) = delete;
  CairoJpegPictures& operator=(const CairoJpegPictures&) = delete;

  // A new reference to the surface of the JPEG file that `image` decodes
  // from, with the matrix from `pixels` (the image's upright pixels, or
  // one of their reduced levels) to it. Nothing for an image that decodes
  // from no file, or from one that a PDF cannot hold as it is
  // (jpegEmbedding), for a file whose stored size is not the image's own,
  // and where Cairo cannot make the surface.
  std::optional<CairoPicture> pictureFor(const std::shared_ptr<const Image>& image, const Bitmap& pixels);
  // Whether a file of inverted CMYK has been held (whose picture the
  // finished PDF must give its decode array, pdf/inverted_cmyk_pictures.h).
  bool holdsInvertedCmyk() const { return invertedCmyk_; }
  // The files held so far whose bytes Cairo was given in another form,
  // with what it was given, and those whose bytes hold "endstream" (given
  // as themselves).
  std::vector<GivenPictureBytes> givenBytes() const;

 private:
  struct File {
    std::span<const std::uint8_t> bytes;
    std::size_t hash = 0;
    _cairo_surface* surface = nullptr;
    std::uint8_t orientation = 1;
    // What Cairo was given in place of `bytes`, where it was not them.
    std::shared_ptr<const std::vector<std::uint8_t>> given;
  };
  // The file of `image`'s bytes (a new one made over `pixels`); nothing as
  // for pictureFor.
  std::optional<std::size_t> fileOf(const std::shared_ptr<const Image>& image, const Bitmap& pixels);

  std::vector<File> files_;
  // By image id: the index of the image's file, or nothing for an image
  // that is not held as a file. Each entry of `files_` holds a reference.
  std::unordered_map<std::uint32_t, std::optional<std::size_t>> byImage_;
  bool invertedCmyk_ = false;
};

}  // namespace qor::gfx
