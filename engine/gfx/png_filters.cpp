/*
 * Applies, undoes and chooses the PNG row filters, which replace each byte by its difference,
 * modulo 256, from a prediction made out of its left, upper and upper-left neighbours. When
 * filtering, the neighbours are original bytes, so Paeth can run sixteen bytes at a time; when
 * undoing, the left neighbour must be restored first, so the vector code goes pixel by pixel. The
 * scalar loops cover the tails, the other pixel sizes and machines without SSE2. Both forms must
 * predict identically, or rows would not come back as they were.
 */
#include "engine/gfx/png_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor::gfx {

namespace {

using Byte = std::uint8_t;

// The Paeth predictor in the form of the vector code: the neighbour nearest
// to a + b - c, preferring a, then b.
Byte paethPredictor(int a, int b, int c) {
  // The distances of a + b - c from a, b and c, with c cancelled out. For a = 10, b = 20, c = 12
  // the estimate is 18 and the distances are 8, 2 and 6, so b is chosen.
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(b - c + a - c);
  const int least = std::min(pa, std::min(pb, pc));
  return Byte(pa == least ? a : (pb == least ? b : c));
}

void filterSub(const Byte* row, Byte* out, std::size_t length, std::size_t bpp) {
  // Bytes of the first pixel have no left neighbour and are stored as they are. The minimum keeps
  // a row shorter than one pixel in bounds.
  for (std::size_t i = 0; i < std::min(bpp, length); ++i) out[i] = row[i];
  // Differences wrap: 5 after 10 is stored as 251, and 251 + 10 comes back as 5. The left byte
  // must be the original, so out cannot be the row itself.
  for (std::size_t i = bpp; i < length; ++i) out[i] = Byte(row[i] - row[i - bpp]);
}

void filterUp(const Byte* row, const Byte* previous, Byte* out, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) out[i] = Byte(row[i] - previous[i]);
}

void filterAverage(const Byte* row, const Byte* previous, Byte* out, std::size_t length, std::size_t bpp) {
  for (std::size_t i = 0; i < std::min(bpp, length); ++i) out[i] = Byte(row[i] - (previous[i] >> 1));
  // The sum is taken in a wider type, as a byte would lose its carry: 200 and 101 average to 150.
  for (std::size_t i = bpp; i < length; ++i) out[i] = Byte(row[i] - ((unsigned(row[i - bpp]) + previous[i]) >> 1));
}

#if defined(__SSE2__)
// Eight predictions in 16-bit lanes.
__m128i paethPredictorLanes(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  // The differences reach 255 either way and their sum 510, which is why the bytes are widened to
  // 16 bits.
  const __m128i da = _mm_sub_epi16(b, c), db = _mm_sub_epi16(a, c), dc = _mm_add_epi16(da, db);
  // SSE2 has no 16-bit absolute value, so it is the larger of the number and its negation.
  const __m128i pa = _mm_max_epi16(da, _mm_sub_epi16(zero, da));
  const __m128i pb = _mm_max_epi16(db, _mm_sub_epi16(zero, db));
  const __m128i pc = _mm_max_epi16(dc, _mm_sub_epi16(zero, dc));
  const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
  const __m128i takeB = _mm_cmpeq_epi16(pb, least);
  const __m128i bOrC = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, c));
  // Choosing a last lets it override b and c on a tie, the same preference as in paethPredictor.
  const __m128i takeA = _mm_cmpeq_epi16(pa, least);
  return _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bOrC));
}

// Sixteen bytes at a time; returns where the scalar tail starts.
std::size_t filterPaethVector(const Byte* row, const Byte* previous, Byte* out, std::size_t length, std::size_t bpp) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = bpp;
  // Starts at the second pixel so that the loads at i - bpp stay inside the row. With length 40
  // and bpp 4 the steps are at 4 and 20, and 36 is returned for the scalar loop to finish.
  for (; i + 16 <= length; i += 16) {
    const auto load = [](const Byte* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i a = load(row + i - bpp), b = load(previous + i), c = load(previous + i - bpp);
    const __m128i low =
        paethPredictorLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i high =
        paethPredictorLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    // Predictions are copies of neighbouring bytes, so the saturating pack changes none of them.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(load(row + i), _mm_packus_epi16(low, high)));
  }
  return i;
}
#else
// Returning the second pixel's position leaves the whole row to the scalar loop.
std::size_t filterPaethVector(const Byte*, const Byte*, Byte*, std::size_t, std::size_t bpp) { return bpp; }
#endif

void filterPaeth(const Byte* row, const Byte* previous, Byte* out, std::size_t length, std::size_t bpp) {
  // The first pixel has no left neighbours: its prediction is the byte above.
  for (std::size_t i = 0; i < std::min(bpp, length); ++i) out[i] = Byte(row[i] - previous[i]);
  for (std::size_t i = filterPaethVector(row, previous, out, length, bpp); i < length; ++i) {
    out[i] = Byte(row[i] - paethPredictor(row[i - bpp], previous[i], previous[i - bpp]));
  }
}

// Undoing the filters in place: `row[i]` becomes its byte, the sum of its
// residual and its prediction from the bytes already undone.
void unfilterSub(Byte* row, std::size_t length, std::size_t bpp) {
  // Must run from left to right: row[i - bpp] has to be restored already when it is added.
  for (std::size_t i = bpp; i < length; ++i) row[i] = Byte(row[i] + row[i - bpp]);
}

void unfilterUp(Byte* row, const Byte* previous, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) row[i] = Byte(row[i] + previous[i]);
}

void unfilterAverage(Byte* row, const Byte* previous, std::size_t length, std::size_t bpp) {
  for (std::size_t i = 0; i < std::min(bpp, length); ++i) row[i] = Byte(row[i] + (previous[i] >> 1));
  // The halving has to drop the low bit exactly as filterAverage does.
  for (std::size_t i = bpp; i < length; ++i) row[i] = Byte(row[i] + ((unsigned(row[i - bpp]) + previous[i]) >> 1));
}

void unfilterPaeth(Byte* row, const Byte* previous, std::size_t length, std::size_t bpp) {
  for (std::size_t i = 0; i < std::min(bpp, length); ++i) row[i] = Byte(row[i] + previous[i]);
  for (std::size_t i = bpp; i < length; ++i) {
    row[i] = Byte(row[i] + paethPredictor(row[i - bpp], previous[i], previous[i - bpp]));
  }
}

#if defined(__SSE2__)
// Pixels of three or four bytes, one pixel a step in the low lanes: the
// prediction of a byte needs the byte to its left undone first.
template <std::size_t Bpp>
__m128i loadPixel(const Byte* p) {
  // With three-byte pixels the fourth lane stays zero, and only Bpp bytes are read, so the last
  // pixel does not reach past the row.
  std::uint32_t v = 0;
  std::memcpy(&v, p, Bpp);
  return _mm_cvtsi32_si128(int(v));
}

// Writes exactly Bpp bytes. A fourth byte after a three-byte pixel would overwrite the next
// pixel's residual before it is read.
template <std::size_t Bpp>
void storePixel(Byte* p, __m128i v) {
  const auto bits = std::uint32_t(_mm_cvtsi128_si32(v));
  std::memcpy(p, &bits, Bpp);
}

template <std::size_t Bpp>
void unfilterSubPixels(Byte* row, std::size_t length) {
  // A zero left neighbour leaves the first pixel unchanged, so it needs no case of its own. The
  // length must be a multiple of Bpp, which unfilterPixels checks.
  __m128i left = _mm_setzero_si128();
  for (std::size_t i = 0; i < length; i += Bpp) {
    left = _mm_add_epi8(loadPixel<Bpp>(row + i), left);
    storePixel<Bpp>(row + i, left);
  }
}

template <std::size_t Bpp>
void unfilterAveragePixels(Byte* row, const Byte* previous, std::size_t length) {
  const __m128i one = _mm_set1_epi8(1);
  __m128i left = _mm_setzero_si128();
  for (std::size_t i = 0; i < length; i += Bpp) {
    const __m128i above = loadPixel<Bpp>(previous + i);
    // The rounded-up mean less the carried low bit: (a + b) >> 1.
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(left, above), _mm_and_si128(_mm_xor_si128(left, above), one));
    left = _mm_add_epi8(loadPixel<Bpp>(row + i), mean);
    storePixel<Bpp>(row + i, left);
  }
}

template <std::size_t Bpp>
void unfilterPaethPixels(Byte* row, const Byte* previous, std::size_t length) {
  const __m128i zero = _mm_setzero_si128();
  // With both left neighbours zero the predictor yields the byte above, which is what
  // unfilterPaeth does for the first pixel.
  __m128i left = zero, upperLeft = zero;
  for (std::size_t i = 0; i < length; i += Bpp) {
    const __m128i above = _mm_unpacklo_epi8(loadPixel<Bpp>(previous + i), zero);
    const __m128i predicted = _mm_packus_epi16(paethPredictorLanes(left, above, upperLeft), zero);
    const __m128i undone = _mm_add_epi8(loadPixel<Bpp>(row + i), predicted);
    storePixel<Bpp>(row + i, undone);
    // The restored pixel, widened again, becomes the next one's left neighbour, and the pixel
    // above it the upper-left.
    left = _mm_unpacklo_epi8(undone, zero);
    upperLeft = above;
  }
}

// The pixel-at-a-time forms where the pixel size has one.
bool unfilterPixels(PngFilter filter, Byte* row, const Byte* previous, std::size_t length, std::size_t bpp) {
  // False means that the row is untouched and the scalar code must do it. Up has no left neighbour
  // to wait for, so its plain loop serves every pixel size. A length that is not whole pixels
  // would send the last load beyond the row.
  if ((bpp != 3 && bpp != 4) || length % bpp != 0 || filter == PngFilter::Up) return false;
  const bool four = bpp == 4;
  switch (filter) {
    case PngFilter::Sub: four ? unfilterSubPixels<4>(row, length) : unfilterSubPixels<3>(row, length); return true;
    case PngFilter::Average:
      four ? unfilterAveragePixels<4>(row, previous, length) : unfilterAveragePixels<3>(row, previous, length);
      return true;
    case PngFilter::Paeth:
      four ? unfilterPaethPixels<4>(row, previous, length) : unfilterPaethPixels<3>(row, previous, length);
      return true;
    default: return false;
  }
}
#else
bool unfilterPixels(PngFilter, Byte*, const Byte*, std::size_t, std::size_t) { return false; }
#endif

std::uint64_t residualMagnitudes(const Byte* bytes, std::size_t length) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // Residuals count as signed, so 255 is a difference of -1 and costs 1, while 128 costs 128.
    const int v = static_cast<signed char>(bytes[i]);
    sum += std::uint64_t(v < 0 ? -v : v);
  }
  return sum;
}

}  // namespace

bool unfilterPngRow(Byte type, Byte* row, const Byte* previous, std::size_t length, int pixelBytes) {
  // The type is a byte out of the file, so it is checked before it becomes an enum value. On false
  // the row has not been changed.
  if (type > Byte(PngFilter::Paeth)) return false;
  const auto filter = PngFilter(type);
  const auto bpp = std::size_t(pixelBytes);
  if (filter == PngFilter::None || unfilterPixels(filter, row, previous, length, bpp)) return true;
  switch (filter) {
    case PngFilter::Sub: unfilterSub(row, length, bpp); break;
    case PngFilter::Up: unfilterUp(row, previous, length); break;
    case PngFilter::Average: unfilterAverage(row, previous, length, bpp); break;
    // Paeth is the one filter left here, as None has returned above.
    default: unfilterPaeth(row, previous, length, bpp); break;
  }
  return true;
}

void applyPngFilter(PngFilter filter, const Byte* row, const Byte* previous, Byte* out, std::size_t length,
                    int pixelBytes) {
  // out takes length + 1 bytes, the filter type first and then the residuals; row and previous
  // carry no type byte.
  const auto bpp = std::size_t(pixelBytes);
  *out++ = Byte(filter);
  switch (filter) {
    case PngFilter::None: std::memcpy(out, row, length); break;
    case PngFilter::Sub: filterSub(row, out, length, bpp); break;
    case PngFilter::Up: filterUp(row, previous, out, length); break;
    case PngFilter::Average: filterAverage(row, previous, out, length, bpp); break;
    case PngFilter::Paeth: filterPaeth(row, previous, out, length, bpp); break;
  }
}

PngFilter choosePngFilter(const Byte* row, const Byte* previous, Byte* scratch, std::size_t length, int pixelBytes) {
  PngFilter best = PngFilter::None;
  // None's residuals are the row itself, so no filtering is needed to price it.
  std::uint64_t least = residualMagnitudes(row, length);
  for (PngFilter filter : {PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
    // Each try overwrites scratch, which ends up holding the Paeth row whichever filter wins, so
    // the caller has to apply the returned one itself.
    applyPngFilter(filter, row, previous, scratch, length, pixelBytes);
    const std::uint64_t cost = residualMagnitudes(scratch + 1, length);
    // Only a strictly smaller sum wins, so ties go to the earlier filter. One-byte pixels 10, 11,
    // 12, 13 under a row of zeros cost 46 unfiltered and 13 with Sub; Paeth also reaches 13, and
    // Sub stays.
    if (cost < least) least = cost, best = filter;
  }
  return best;
}

}  // namespace qor::gfx
