// The orientation an image's EXIF data gives its stored pixels (the TIFF
// tag 274 of the first image directory, 1 to 8), and the pixels turned
// upright by it. The EXIF data is that of a JPEG's first APP1 segment of
// "Exif" before its first scan, of a PNG's eXIf chunk before its image
// data, or of a WebP's EXIF chunk. Decoders apply it, so that an image's
// size and pixels are those of the picture as it is meant to be seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/scale/pixel_region.h"

namespace qor::gfx {

// The EXIF tag's numbers: 1 is upright; 2 to 4 mirror or turn the picture
// half round, 5 to 8 swap its sides (5 transposed, 6 turned a quarter
// clockwise to be upright, 7 transversed, 8 turned a quarter anticlockwise).
using ExifOrientation = std::uint8_t;
inline constexpr ExifOrientation kUpright = 1;

// The orientation in a TIFF structure (as EXIF data holds it); 1 when it has
// none, it does not read or its value is no orientation.
ExifOrientation tiffOrientation(std::span<const std::uint8_t> tiff);
// The orientation of an encoded image of `format`; 1 without EXIF data.
ExifOrientation encodedOrientation(EncodedFormat format, std::span<const std::uint8_t> bytes);

inline bool swapsSides(ExifOrientation orientation) { return orientation >= 5 && orientation <= 8; }
// Whether the upright picture takes the stored rows last first (along its
// height, or its width for a quarter turn), and whether it takes each stored
// row's pixels last first.
inline bool reversesStoredRows(ExifOrientation orientation) {
  return orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
}
inline bool reversesStoredColumns(ExifOrientation orientation) {
  return orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
}

// The stored rows [firstRow, firstRow + count) of a picture (4 bytes a
// pixel, `rowPixels` apart from one another in `rows`) written where
// `orientation` puts them in `upright`, which has the upright size of the
// whole picture: a decoder turns its rows as they come, a few at a time,
// instead of turning a whole second copy. Rows of the quarter turns become
// columns; strips of 16 rows or more fill whole cache lines of each upright
// row at once.
void placeRowsUpright(const std::uint32_t* rows, std::size_t rowPixels, int firstRow, int count,
                      ExifOrientation orientation, Bitmap& upright);

// `stored` (4 bytes a pixel, as the decoders make them) turned upright: the
// same bitmap for 1, the mirrorings and the half turn (done in place), a new
// one for the quarter turns. Nothing when the new pixels' memory cannot be
// had.
std::optional<Bitmap> orientUpright(Bitmap stored, ExifOrientation orientation);

// The orientation that turns the upright picture back into the stored one:
// the quarter turns 6 and 8 undo each other, the others undo themselves.
ExifOrientation storedOrientation(ExifOrientation orientation);
// The matrix from the upright picture's pixel space (`uprightWidth` x
// `uprightHeight`) to the stored picture's, whose pixels `orientation`
// turns upright: a document that holds the stored picture draws it upright
// through it.
Matrix storedFromUpright(ExifOrientation orientation, float uprightWidth, float uprightHeight);
// The stored pixels that `orientation` turns into the region `upright` of
// the upright picture of `uprightWidth` x `uprightHeight`.
PixelRegion storedRegion(const PixelRegion& upright, ExifOrientation orientation, int uprightWidth,
                         int uprightHeight);
// The stored picture of the upright pixels `upright` (4 bytes a pixel), a
// new bitmap; nothing when its memory cannot be had.
std::optional<Bitmap> orientStored(const Bitmap& upright, ExifOrientation orientation);

}  // namespace qor::gfx
