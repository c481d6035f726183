// The row filters of PNG (each byte stored as its difference from a
// prediction out of its left, upper and upper-left neighbours), the choice
// of one for a band of rows from its first row, and their undoing as rows
// are read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::gfx {

enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// Writes the filter's type byte and then `row` filtered (`length` bytes of
// pixels of `pixelBytes` bytes each) to `out`, which holds length + 1 bytes.
// `previous` is the row above, all zeros for the first row. None of the
// three may overlap.
void applyPngFilter(PngFilter filter, const std::uint8_t* row, const std::uint8_t* previous, std::uint8_t* out,
                    std::size_t length, int pixelBytes);

// The filter whose residuals of `row` are smallest in sum of magnitudes
// (each byte taken as signed): the usual estimate of what deflate makes of
// them. `scratch` holds length + 1 bytes.
PngFilter choosePngFilter(const std::uint8_t* row, const std::uint8_t* previous, std::uint8_t* scratch,
                          std::size_t length, int pixelBytes);

// Undoes the filter named by `type` on `row` in place (`length` bytes after
// the type byte), given `previous`, the row above already unfiltered (all
// zeros for the first row). False, with the row unchanged, for a type byte
// that names no filter.
bool unfilterPngRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* previous, std::size_t length,
                    int pixelBytes);

}  // namespace qor::gfx
