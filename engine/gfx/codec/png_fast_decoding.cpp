/*
 * Reads a PNG's image data into a bitmap in one of three ways: rows in order, Adam7 passes
 * scattered over a whole picture, or one stream for each pass with pixels, advanced together so
 * that a picture row is complete before the next begins. In each way a stream is told the length
 * and number of the rows ahead, then hands them over one by one to be converted. A failure at any
 * step gives no bitmap, even if rows were already written. The byte counts that size the streams
 * skip the same empty passes as the readers, and the two must stay in step.
 */
#include "engine/gfx/codec/png_fast_decoding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/gfx/codec/decode_budget.h"
#include "engine/gfx/codec/png_adam7.h"
#include "engine/gfx/codec/png_row_stream.h"

namespace qor::gfx {

namespace {

using Byte = std::uint8_t;

std::size_t rowLength(const PngFastSource& source, int width) { return pngRowBytes(source.layout, std::size_t(width)); }

// Whether the pass has pixels at all.
bool passHasPixels(const PngFastSource& source, const Adam7Pass& pass) {
  // A pass without columns or without rows leaves nothing in the stream, not even filter type
  // bytes, so starting a run for it would put every later row out of place. In a picture 3 pixels
  // wide the second pass, which begins at column 4, is such a one.
  return pass.width(source.width) > 0 && pass.height(source.height) > 0;
}

int passesWithPixels(const PngFastSource& source) {
  return int(std::count_if(kAdam7Passes.begin(), kAdam7Passes.end(),
                           [&](const Adam7Pass& pass) { return passHasPixels(source, pass); }));
}

// `count` pixels of BGRA to every dx-th pixel of `row` from x0 on.
void scatterPixels(const Byte* pixels, int count, Byte* row, const Adam7Pass& pass) {
  // For a pass with x0 = 4 and dx = 8 the pixels land at bytes 16, 48, 80 and so on; the bytes
  // between belong to other passes and stay as they are.
  Byte* out = row + std::size_t(pass.x0) * 4;
  const std::size_t step = std::size_t(pass.dx) * 4;
  for (int i = 0; i < count; ++i, pixels += 4, out += step) std::memcpy(out, pixels, 4);
}

bool readRows(std::span<const Byte> file, const PngFastSource& source, PngRowTarget& target) {
  const std::size_t length = rowLength(source, source.width);
  PngRowStream stream(file, source.data, length, pngInflatedBytes(source));
  if (!stream.ok()) return false;
  stream.startRun(length, std::uint64_t(source.height), pngFilterPixelBytes(source.layout));
  for (int y = 0; y < source.height; ++y) {
    const Byte* row = stream.next();
    if (row == nullptr) return false;
    Byte* pixels = target.row(y);
    convertPngRow(source.layout, row, pixels, source.width);
    target.rowDone(pixels);
  }
  // Having every row is not enough: the end of the stream must be accepted too before the picture
  // counts as read.
  return stream.finish();
}

// An interlaced picture whole, pass by pass into its rows.
bool readPasses(std::span<const Byte> file, const PngFastSource& source, PngRowTarget& target) {
  // Made for the full width, which no pass's row exceeds, so one stream serves the runs of all
  // passes.
  PngRowStream stream(file, source.data, rowLength(source, source.width), pngInflatedBytes(source));
  std::vector<Byte> pixels(std::size_t(source.width) * 4);
  if (!stream.ok()) return false;
  for (const Adam7Pass& pass : kAdam7Passes) {
    if (!passHasPixels(source, pass)) continue;
    const int width = pass.width(source.width), height = pass.height(source.height);
    stream.startRun(rowLength(source, width), std::uint64_t(height), pngFilterPixelBytes(source.layout));
    for (int j = 0; j < height; ++j) {
      const Byte* row = stream.next();
      if (row == nullptr) return false;
      convertPngRow(source.layout, row, pixels.data(), width);
      // Later passes come back to rows written earlier, so the target must keep the whole picture.
      // No row is reported done here, which is why only a target that does not reduce is sent this
      // way.
      scatterPixels(pixels.data(), width, target.row(pass.y0 + j * pass.dy), pass);
    }
  }
  return stream.finish();
}

using PassStreams = std::array<std::unique_ptr<PngRowStream>, kAdam7Passes.size()>;

// A stream standing at the start of each pass that has pixels: one
// inflated through to the last pass, copied at the start of each before.
bool passStreams(std::span<const Byte> file, const PngFastSource& source, PassStreams& streams) {
  auto walk = std::make_unique<PngRowStream>(file, source.data, rowLength(source, source.width), pngInflatedBytes(source));
  if (!walk->ok()) return false;
  // Counts down to the last pass with pixels, which takes the walking stream itself instead of a
  // copy. An 8 by 8 picture makes six copies; a 1 by 1 picture makes none.
  int left = passesWithPixels(source);
  for (std::size_t p = 0; p < kAdam7Passes.size(); ++p) {
    const Adam7Pass& pass = kAdam7Passes[p];
    if (!passHasPixels(source, pass)) continue;
    const std::size_t length = rowLength(source, pass.width(source.width));
    const auto rows = std::uint64_t(pass.height(source.height));
    const int pixelBytes = pngFilterPixelBytes(source.layout);
    if (--left == 0) {
      walk->startRun(length, rows, pixelBytes);
      streams[p] = std::move(walk);
      return true;
    }
    // The copy is taken before the walker starts this pass's run, so that both stand at its first
    // byte; the walker then skips the run to reach the next pass.
    streams[p] = std::make_unique<PngRowStream>(*walk);
    if (!streams[p]->ok()) return false;
    streams[p]->startRun(length, rows, pixelBytes);
    walk->startRun(length, rows, pixelBytes);
    if (!walk->skipRun()) return false;
  }
  // Reached only when no pass has pixels.
  return false;
}

// An interlaced picture row by row, each row's pixels from every pass that
// has some on it.
bool readInterlacedRows(std::span<const Byte> file, const PngFastSource& source, PngRowTarget& target) {
  PassStreams streams;
  if (!passStreams(file, source, streams)) return false;
  std::vector<Byte> pixels(std::size_t(source.width) * 4);
  for (int y = 0; y < source.height; ++y) {
    Byte* out = target.row(y);
    for (std::size_t p = 0; p < kAdam7Passes.size(); ++p) {
      const Adam7Pass& pass = kAdam7Passes[p];
      // Rows are visited from the top down, so each stream's next row is the one that falls on y.
      // Row 0 draws on passes one, two, four and six, row 1 on the seventh alone.
      if (!streams[p] || !pass.takes(y)) continue;
      const Byte* row = streams[p]->next();
      if (row == nullptr) return false;
      const int width = pass.width(source.width);
      // Only the last pass has every column, so its rows go straight to the target.
      if (pass.dx == 1) {
        convertPngRow(source.layout, row, out, width);
      } else {
        convertPngRow(source.layout, row, pixels.data(), width);
        scatterPixels(pixels.data(), width, out, pass);
      }
    }
    target.rowDone(out);
  }
  // Each pass's stream took its rows; the last one's ends the file's.
  for (std::size_t p = kAdam7Passes.size(); p-- > 0;) {
    if (streams[p]) return streams[p]->finish();
  }
  return false;
}

}  // namespace

std::uint64_t pngInflatedBytes(const PngFastSource& source) {
  const auto rows = [&](int width, int height) {
    // The 1 is the filter type byte: two rows of 40 bytes count as 82.
    return saturatedBytes(std::uint64_t(height), std::uint64_t(rowLength(source, width)) + 1);
  };
  if (!source.interlaced) return rows(source.width, source.height);
  std::uint64_t bytes = 0;
  for (const Adam7Pass& pass : kAdam7Passes) {
    if (passHasPixels(source, pass)) bytes = saturatedSum(bytes, rows(pass.width(source.width), pass.height(source.height)));
  }
  return bytes;
}

std::uint64_t pngFastPeakBytes(const PngFastSource& source, std::uint64_t targetBytes, bool reduced) {
  const std::uint64_t stream = PngRowStream::bytesFor(rowLength(source, source.width), pngInflatedBytes(source));
  if (!source.interlaced) return saturatedSum(stream, targetBytes);
  // Each pass is charged a stream of the full width, however narrow its rows, because the copies
  // come from a walker made for that width.
  const std::uint64_t streams = reduced ? saturatedBytes(stream, std::uint64_t(passesWithPixels(source))) : stream;
  return saturatedSum(saturatedSum(streams, targetBytes), saturatedBytes(std::uint64_t(source.width), 4));
}

bool pngWindowCovers(std::uint8_t streamFirstByte, std::uint64_t inflatedBytes) {
  // The high four bits hold the window's exponent less 8: 0x78 gives 15, the 32768 bytes that are
  // deflate's longest distance, while 0x18 gives 9 and passes only for output of at most 512
  // bytes.
  const int windowBits = (streamFirstByte >> 4) + 8;
  return windowBits >= 15 || inflatedBytes <= (std::uint64_t(1) << windowBits);
}

std::optional<Bitmap> decodePngFast(std::span<const std::uint8_t> file, const PngFastSource& source,
                                    const PngReduction& reduction, const CubicResampler& downscale) {
  // A stream whose window is smaller than what a match of zlib's may reach
  // is left to libpng, whose inflater judges its distances by it.
  const auto first = PngImageDataPieces(file, source.data).next();
  if (first.empty() || !pngWindowCovers(first[0], pngInflatedBytes(source))) return std::nullopt;
  auto target = PngRowTarget::make(source.width, source.height, reduction, downscale);
  if (!target) return std::nullopt;
  bool read = false;
  if (!source.interlaced) {
    read = readRows(file, source, *target);
  } else if (target->reduces()) {
    read = readInterlacedRows(file, source, *target);
  } else {
    read = readPasses(file, source, *target);
  }
  if (!read) return std::nullopt;
  return std::move(*target).result();
}

}  // namespace qor::gfx
