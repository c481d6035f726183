#include "engine/gfx/codec/jpeg_decoding.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "engine/gfx/codec/decode_budget.h"
#include "engine/gfx/codec/exif_orientation.h"
#include "engine/gfx/scale/halve_rows.h"
#include "engine/gfx/scale/pixel_region.h"
#include "engine/gfx/scale/resampling.h"
#include "engine/gfx/codec/jpeg_dc_rows.h"
#include "engine/gfx/codec/jpeg_dc_scan.h"
#include "engine/gfx/codec/reduced_decode.h"

namespace qor::gfx {

namespace {

using Bytes = std::span<const std::uint8_t>;

// libjpeg's error exit jumps back into runGuarded; nothing with a destructor
// lives between the jump point and the library calls.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegState {
  jpeg_decompress_struct cinfo{};
  JpegError error{};
  jpeg_progress_mgr progress{};
  // The scans counted so far, the coefficients they visit and how many
  // visits the image's coefficients allow.
  int scansCounted = 0;
  std::uint64_t coefficientVisits = 0;
  std::uint64_t allowedVisits = 0;
  // Why a call failed when libjpeg did not say.
  std::string failure;
};

[[noreturn]] void jumpOut(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void jpegErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->format_message)(cinfo, reinterpret_cast<JpegError*>(cinfo->err)->message);
  jumpOut(cinfo);
}

// The warnings that mean the image data is missing or corrupt, which
// libjpeg would paper over with grey for the rest of the image (so that a
// short file stands for a whole image's decoding): here they end the call at
// once. Warnings about metadata (padding before a marker, an unknown JFIF
// revision or colour transform, a bad ICC marker) and trace messages are
// dropped. The end of the data alone is damage only in a file of several
// scans, whose later scans may be what is missing: in a file of one scan,
// data that runs out where bits are still needed also hits a marker (the
// end of image libjpeg supplies), so a file that lacks only its closing
// marker, with every row there, decodes. An arithmetic-coded scan hits that
// marker without a word (its decoder reads zeros from there on), so its data
// running out while a row of blocks is still being read is damage, in the
// last row too: its decoder cannot tell the zero bytes its writer left out
// at the end from data that was cut off (a file cut in its last row drew
// that row from zeros), and libjpeg's strict decode refuses both. Its data
// running out only once every row is read (at the missing end marker) is not.
bool isDamage(const jpeg_decompress_struct& cinfo, int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
      // Several scans (progressive, or components in scans of their own),
      // or none begun yet.
      if (cinfo.progressive_mode || cinfo.comps_in_scan == 0 || cinfo.comps_in_scan < cinfo.num_components) {
        return true;
      }
      return cinfo.arith_code && cinfo.input_iMCU_row < cinfo.total_iMCU_rows;
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL: return true;
    default: return false;
  }
}

void jpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0 || !cinfo->is_decompressor) return;
  if (isDamage(*reinterpret_cast<j_decompress_ptr>(cinfo), cinfo->err->msg_code)) jpegErrorExit(cinfo);
}

[[noreturn]] void refuseScans(j_decompress_ptr cinfo, const char* format, int limit) {
  std::snprintf(reinterpret_cast<JpegError*>(cinfo->err)->message, JMSG_LENGTH_MAX, format, limit);
  jumpOut(reinterpret_cast<j_common_ptr>(cinfo));
}

std::uint64_t blocksOf(const jpeg_component_info& c) {
  return std::uint64_t(c.width_in_blocks) * std::uint64_t(c.height_in_blocks);
}

// Called before each row a scan decodes: counts a scan when it begins.
void jpegProgress(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  auto& state = *static_cast<JpegState*>(cinfo->client_data);
  if (cinfo->input_scan_number == state.scansCounted) return;
  state.scansCounted = cinfo->input_scan_number;
  if (state.scansCounted > kMaxJpegScans) refuseScans(cinfo, "The JPEG has more than %d scans.", kMaxJpegScans);
  if (state.allowedVisits == 0) {
    for (int i = 0; i < cinfo->num_components; ++i) state.allowedVisits += blocksOf(cinfo->comp_info[i]);
    state.allowedVisits *= std::uint64_t(DCTSIZE2) * kMaxJpegCoefficientPasses;
  }
  std::uint64_t blocks = 0;
  for (int i = 0; i < cinfo->comps_in_scan; ++i) blocks += blocksOf(*cinfo->cur_comp_info[i]);
  state.coefficientVisits += blocks * std::uint64_t(std::max(1, cinfo->Se - cinfo->Ss + 1));
  if (state.coefficientVisits > state.allowedVisits) {
    refuseScans(cinfo, "The JPEG's scans go over its coefficients more than %d times.", kMaxJpegCoefficientPasses);
  }
}

// Runs `body` (which ends with jpeg_destroy_decompress) with the error exit
// armed; false when it failed or jumped out.
template <typename Body>
bool runGuarded(JpegState& state, Body&& body) {
  state.cinfo.err = jpeg_std_error(&state.error.mgr);
  state.error.mgr.error_exit = jpegErrorExit;
  state.error.mgr.emit_message = jpegMessage;
  if (setjmp(state.error.jump)) {
    jpeg_destroy_decompress(&state.cinfo);
    return false;
  }
  return body();
}

void openAndReadHeader(JpegState& state, Bytes bytes) {
  jpeg_create_decompress(&state.cinfo);
  state.progress.progress_monitor = jpegProgress;
  state.cinfo.progress = &state.progress;
  state.cinfo.client_data = &state;
  jpeg_mem_src(&state.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&state.cinfo, TRUE);
}

std::string errorOf(const JpegState& state, const char* what) {
  if (!state.failure.empty()) return state.failure;
  return std::string(what) + state.error.message;
}

// The whole-image coefficient buffer that a file of several scans
// (progressive, or components in separate scans) decodes into: 64
// coefficients of 2 bytes for every block of every component, padded to
// whole MCUs.
std::uint64_t coefficientBytes(const jpeg_decompress_struct& cinfo) {
  if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&cinfo))) return 0;
  std::uint64_t blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    const std::uint64_t h = std::max(1, c.h_samp_factor), v = std::max(1, c.v_samp_factor);
    blocks += (std::uint64_t(c.width_in_blocks) + h - 1) / h * h * ((std::uint64_t(c.height_in_blocks) + v - 1) / v * v);
  }
  return saturatedBytes(blocks, DCTSIZE2 * sizeof(JCOEF));
}

// The rows a picture that is turned upright decodes into at a time, and
// one that is halved (32 halved rows: a turn then writes whole cache lines
// of each upright row, 128 bytes, at a time).
constexpr int kStripRows = 32;
constexpr int kHalvedStripRows = 64;

struct JpegPlan {
  DecodePlan plan;
  // Whether the decode gives the 2 x 2 average of its scale
  // (DecodeLimits::halveJpegScale).
  bool halved = false;
};

// Whether the next DCT scale's decode is the 2 x 2 average of a scale's as
// near as makes no difference for the components' sampling: not for a
// component of a quarter of the luma's width or height (4:1:1), whose
// samples the next scale down to 1/8 repeats over four pixels each, where
// the average of the scale blends them (a thumbnail drawn from that decode
// was 3 levels a channel off the full decode's on average, 20 at most).
bool nextScaleKeepsChroma(const jpeg_decompress_struct& cinfo) {
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    if (cinfo.max_h_samp_factor > 2 * c.h_samp_factor || cinfo.max_v_samp_factor > 2 * c.v_samp_factor) return false;
  }
  return true;
}

// The DCT scale to decode at (set on `cinfo`) and what it takes: the scale
// maxSide asks for, then smaller while the budget needs it and the caller
// takes a reduced image. The decoding work of a Huffman-coded file counts at
// the output size (its data holds at least 2 bits for every block); an
// arithmetic-coded one can say "nothing here" for huge areas in a few bytes,
// so its declared size counts.
std::expected<JpegPlan, std::string> fitToBudget(jpeg_decompress_struct& cinfo, const DecodeLimits& limits) {
  const std::uint64_t coefficients = coefficientBytes(cinfo);
  const std::uint64_t declared = pixelCount(cinfo.image_width, cinfo.image_height);
  unsigned denom = unsigned(
      largestStepKeeping(int(std::min<JDIMENSION>(std::max(cinfo.image_width, cinfo.image_height), INT_MAX)),
                         limits.maxSide));
  // The 2 x 2 average of a scale below 1/8 is the next scale's own decode as
  // near as makes no difference (each block's low frequencies, from the same
  // coefficients; at 1/8 exactly the block's mean): that scale is decoded
  // instead where the sampling allows it (nextScaleKeepsChroma), for a fraction of the inverse transforms, colour conversion
  // and upsampling and without the averaging pass (a 48-megapixel photo's
  // thumbnail took a fifth longer).
  const bool halving = limits.halveJpegScale && limits.keepJpegScale && limits.maxSide > 0;
  const bool nextScale = halving && denom < 8 && nextScaleKeepsChroma(cinfo);
  if (nextScale) denom *= 2;
  const unsigned asked = denom;
  for (;;) {
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    jpeg_calc_output_dimensions(&cinfo);
    const std::uint64_t output = pixelCount(cinfo.output_width, cinfo.output_height);
    const bool halved = halving && !nextScale && denom == asked &&
                        cinfo.output_width >= 2 && cinfo.output_height >= 2;
    // Halved as the mipmaps' box halves: the end of an odd side keeps its
    // pixels.
    const JDIMENSION width = halved ? (cinfo.output_width + 1) / 2 : cinfo.output_width;
    const JDIMENSION height = halved ? (cinfo.output_height + 1) / 2 : cinfo.output_height;
    const DecodePlan plan{EncodedFormat::JPEG, int(std::min<JDIMENSION>(width, INT_MAX)),
                          int(std::min<JDIMENSION>(height, INT_MAX)), cinfo.arith_code ? declared : output,
                          saturatedBytes(pixelCount(width, height), 4) + coefficients};
    auto fits = withinBudget(plan, limits);
    if (fits) {
      if (limits.keepJpegScale && limits.maxSide > 0) fits->step = int(halved ? 2 * denom : denom);
      fits->pairedUpright = halved;
      return JpegPlan{*fits, halved};
    }
    if (limits.maxSide <= 0 || denom >= 8) return std::unexpected(fits.error());
    denom *= 2;
  }
}

// Inverted CMYK as Adobe writes it, in place: each channel times K.
void cmykRowToBgra(std::uint8_t* p, int width) {
  for (int x = 0; x < width; ++x, p += 4) {
    const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    p[0] = std::uint8_t(y * k / 255);
    p[1] = std::uint8_t(m * k / 255);
    p[2] = std::uint8_t(c * k / 255);
    p[3] = 255;
  }
}

// What the DC-only decode of a scan at 1/8 (jpeg_dc_scan.h) works with:
// the scan's tables as libjpeg read them, and the picture it gives.
struct DcOnlyDecode {
  std::array<JpegHuffmanCodes, 2 * MAX_COMPS_IN_SCAN> codes{};
  JpegDcScanLayout layout;
  JpegDcPicture picture;
  std::vector<std::uint8_t> scratch;
};

// The memory a decode writes into: the pixels, and for a picture that is
// turned upright or halved the strip of decoded rows it works through (and
// for one that is both, a strip of halved rows to turn).
struct JpegBuffers {
  std::optional<Bitmap> pixels;
  // For a decode resampled as its rows come (decodeJpeg's resampledTo):
  // the scaler the stored rows go through instead of `pixels`.
  std::optional<RowScaler> scaler;
  std::optional<Bitmap> strip;
  std::optional<Bitmap> halfStrip;
  DcOnlyDecode dcOnly;
  // For the decode of a region: where it lies in the stored picture (at the
  // size the rows are resampled to, or at the decode's), and a row of the
  // decode's whole width, and another for the DC-only decode's rows.
  std::optional<PixelRegion> stored;
  std::vector<std::uint8_t> row;
  std::vector<std::uint8_t> wholeRow;
};

// Where a decode's rows come from: libjpeg's scanlines, or the picture of
// the DC-only decode. Both have libjpeg's output size, and give the rows'
// columns [left, left + width()): all of them but for a region's decode,
// whose rows libjpeg crops (jpeg_crop_scanline).
struct RowSource {
  jpeg_decompress_struct* cinfo;
  bool cmyk;
  int columns;
  DcOnlyDecode* dcOnly = nullptr;
  int nextDcRow = 0;
  int left = 0;
  // A whole row of the DC-only decode, of which only the columns are kept.
  std::vector<std::uint8_t>* wholeRow = nullptr;

  int width() const { return columns; }
  int height() const { return int(cinfo->output_height); }
  int scanline() const { return dcOnly ? nextDcRow : int(cinfo->output_scanline); }
  bool done() const { return scanline() >= height(); }
  // The next row into `row`: the rows read, 0 or 1.
  int read(JSAMPROW row) {
    if (dcOnly) {
      if (wholeRow == nullptr) {
        jpegDcRow(dcOnly->picture, nextDcRow++, row, dcOnly->scratch);
      } else {
        jpegDcRow(dcOnly->picture, nextDcRow++, wholeRow->data(), dcOnly->scratch);
        std::memcpy(row, wholeRow->data() + std::size_t(left) * 4, std::size_t(columns) * 4);
      }
      return 1;
    }
    const auto read = int(jpeg_read_scanlines(cinfo, &row, 1));
    if (cmyk && read > 0) cmykRowToBgra(row, width());
    return read;
  }
  // Passes over the next `count` rows: libjpeg still decodes their data
  // (and so checks it), but makes no pixels of it.
  void skip(int count) {
    if (count <= 0) return;
    if (dcOnly) {
      nextDcRow = std::min(height(), nextDcRow + count);
    } else {
      jpeg_skip_scanlines(cinfo, JDIMENSION(count));
    }
  }
};

// Reads the next `count` rows into `strip` from its first row on.
void readStripRows(RowSource& source, Bitmap& strip, int count) {
  for (int filled = 0; filled < count && !source.done();) {
    filled += source.read(strip.data() + std::size_t(filled) * strip.rowBytes());
  }
}

// The rows of the stored picture from the start of the decode on, turned
// upright into `upright` a strip at a time.
void readRowsUpright(RowSource& source, Bitmap& strip, ExifOrientation orientation, Bitmap& upright) {
  const std::size_t rowPixels = strip.rowBytes() / 4;
  while (!source.done()) {
    const int first = source.scanline();
    readStripRows(source, strip, strip.height());
    placeRowsUpright(reinterpret_cast<const std::uint32_t*>(strip.data()), rowPixels, first,
                     source.scanline() - first, orientation, upright);
  }
}

// The rows of the stored picture from the start of the decode on, each
// written where the scaler takes it from.
void readRowsScaled(RowSource& source, RowScaler& scaler) {
  while (!source.done()) {
    std::uint8_t* row = scaler.nextRow();
    if (source.read(row) > 0) scaler.addRow(row);
  }
}

// The stored size the rows are resampled to for an upright `resampledTo`,
// or nothing where the decode (at cinfo's output size, not halved) gives
// that size itself.
std::optional<ScaledSize> storedTarget(const jpeg_decompress_struct& cinfo, const JpegPlan& fitted,
                                       ExifOrientation orientation, std::optional<ScaledSize> resampledTo) {
  if (!resampledTo || fitted.halved || resampledTo->width < 1 || resampledTo->height < 1) return std::nullopt;
  const ScaledSize stored = swapsSides(orientation) ? ScaledSize{resampledTo->height, resampledTo->width} : *resampledTo;
  if (JDIMENSION(stored.width) == cinfo.output_width && JDIMENSION(stored.height) == cinfo.output_height) {
    return std::nullopt;
  }
  return stored;
}

// The pixel of its own at the end of an odd row: the average of its two
// rows (the same row twice at the end of an odd side), as the mipmaps'
// box averages what is left there.
void averageColumn(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out) {
  for (int c = 0; c < 4; ++c) out[c] = std::uint8_t((unsigned(top[c]) + unsigned(bottom[c]) + 1) / 2);
}

// One halved row into `out` from the stored rows `top` and `bottom` of
// `width` pixels: pairs of columns, and along an odd width a column of its
// own, first where the upright picture takes the stored columns last
// first, else last.
void halveRowPair(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out, int width,
                  bool columnFirst) {
  const int pairs = width / 2;
  const bool single = width % 2 == 1;
  if (single && columnFirst) {
    averageColumn(top, bottom, out);
    top += 4, bottom += 4, out += 4;
  }
  halveRows(top, bottom, out, pairs);
  if (single && !columnFirst) {
    averageColumn(top + std::size_t(pairs) * 8, bottom + std::size_t(pairs) * 8, out + std::size_t(pairs) * 4);
  }
}

// The rows of the stored picture from the start of the decode on, averaged
// over 2 x 2 pixels a strip at a time and placed upright in `out` (through
// `halfStrip` when they turn). The pairs of rows and of columns start where
// those of the upright picture do, as the mipmaps' do: along an odd side
// that the upright picture takes last first, the stored picture's first row
// or column is a halved one of its own, else its last.
void readRowsHalved(RowSource& source, JpegBuffers& buffers, ExifOrientation orientation) {
  Bitmap& strip = *buffers.strip;
  Bitmap& out = *buffers.pixels;
  const int width = source.width();
  const bool columnFirst = reversesStoredColumns(orientation);
  const bool oddRows = source.height() % 2 == 1;
  const bool rowFirst = oddRows && reversesStoredRows(orientation);
  const int halvedRows = (source.height() + 1) / 2;
  const int pairedEnd = halvedRows - (oddRows && !rowFirst ? 1 : 0);
  // Turned rows are halved into the strip of halved rows first.
  Bitmap& halved = buffers.halfStrip ? *buffers.halfStrip : out;
  const auto halvedRow = [&](int done, int i) {
    return halved.data() + std::size_t(buffers.halfStrip ? i : done + i) * halved.rowBytes();
  };
  const auto place = [&](int done, int count) {
    if (!buffers.halfStrip) return;
    placeRowsUpright(reinterpret_cast<const std::uint32_t*>(halved.data()), halved.rowBytes() / 4, done, count,
                     orientation, out);
  };
  // A row of its own: the same row as both of its pair.
  const auto single = [&](int done) {
    readStripRows(source, strip, 1);
    halveRowPair(strip.data(), strip.data(), halvedRow(done, 0), width, columnFirst);
    place(done, 1);
  };
  int done = 0;
  if (rowFirst) single(done++);
  while (done < pairedEnd) {
    const int pairs = std::min(strip.height() / 2, pairedEnd - done);
    readStripRows(source, strip, pairs * 2);
    for (int i = 0; i < pairs; ++i) {
      const std::uint8_t* top = strip.data() + std::size_t(2 * i) * strip.rowBytes();
      halveRowPair(top, top + strip.rowBytes(), halvedRow(done, i), width, columnFirst);
    }
    place(done, pairs);
    done += pairs;
  }
  if (done < halvedRows) single(done);
}

// The buffers for `fitted` (a decode at cinfo's output size) or why there
// are none.
std::optional<std::string> allocateBuffers(const jpeg_decompress_struct& cinfo, const JpegPlan& fitted,
                                           ExifOrientation orientation, JpegBuffers& buffers) {
  const bool turned = orientation > kUpright && orientation <= 8;
  const bool swapped = swapsSides(orientation);
  const DecodePlan& plan = fitted.plan;
  // Every pixel is written.
  buffers.pixels = Bitmap::allocateUnset(
      ImageInfo::makeN32Premul(swapped ? plan.height : plan.width, swapped ? plan.width : plan.height));
  if (buffers.pixels && (turned || fitted.halved)) {
    const int outputHeight = int(std::min<JDIMENSION>(cinfo.output_height, INT_MAX));
    const int rows =
        fitted.halved ? std::min(kHalvedStripRows, outputHeight / 2 * 2) : std::min(kStripRows, outputHeight);
    buffers.strip = Bitmap::allocateUnset(ImageInfo::makeN32Premul(int(cinfo.output_width), rows));
    if (buffers.strip && turned && fitted.halved) {
      buffers.halfStrip = Bitmap::allocateUnset(ImageInfo::makeN32Premul(plan.width, rows / 2));
    }
    if (!buffers.strip || (turned && fitted.halved && !buffers.halfStrip)) buffers.pixels.reset();
  }
  if (!buffers.pixels) return "Out of memory for the JPEG's pixels.";
  return std::nullopt;
}

// Whether the decode (started, at the scale it takes) is the DC-only
// decode's: at 1/8, baseline Huffman-coded 8-bit samples in one scan, grey
// or YCbCr whose chroma is at the luma's resolution or half of it one way
// or both.
bool takesDcOnly(const jpeg_decompress_struct& cinfo) {
  if (cinfo.scale_num != 1 || cinfo.scale_denom != 8 || cinfo.progressive_mode || cinfo.arith_code ||
      cinfo.data_precision != 8 || cinfo.comps_in_scan != cinfo.num_components || cinfo.Ss != 0 ||
      cinfo.Se != DCTSIZE2 - 1 || cinfo.Ah != 0 || cinfo.Al != 0) {
    return false;
  }
  if (cinfo.num_components == 1) return cinfo.jpeg_color_space == JCS_GRAYSCALE;
  if (cinfo.num_components != 3 || cinfo.jpeg_color_space != JCS_YCbCr) return false;
  const jpeg_component_info& luma = cinfo.comp_info[0];
  if (luma.h_samp_factor != cinfo.max_h_samp_factor || luma.v_samp_factor != cinfo.max_v_samp_factor) return false;
  for (int i = 0; i < 3; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    for (const int factor : {c.h_samp_factor, c.v_samp_factor}) {
      if (factor < 1 || factor > 2) return false;
    }
  }
  return true;
}

// Chroma of half the luma's width and height decodes at 1/8 through
// libjpeg's 2 x 2 reduced transform of its lowest terms (it scales the
// transform up where the sampling divides by 2 both ways, and its 1/8 does
// not upsample), any other component as its blocks' means.
int blockSideOf(const jpeg_decompress_struct& cinfo, const jpeg_component_info& c) {
  return c.h_samp_factor * 2 == cinfo.max_h_samp_factor && c.v_samp_factor * 2 == cinfo.max_v_samp_factor ? 2 : 1;
}

void copyCodes(const JHUFF_TBL& table, JpegHuffmanCodes& codes) {
  std::memcpy(codes.counts.data(), table.bits + 1, codes.counts.size());
  std::memcpy(codes.symbols.data(), table.huffval, codes.symbols.size());
}

// The scan's layout as libjpeg set it up, into `dc`; false for a table
// that is not there or a DC quantiser over 16 bits' signed range.
bool dcOnlyLayout(const jpeg_decompress_struct& cinfo, DcOnlyDecode& dc) {
  JpegDcScanLayout& layout = dc.layout;
  layout.components.clear();
  layout.mcusWide = int(cinfo.MCUs_per_row);
  layout.mcusHigh = int(cinfo.MCU_rows_in_scan);
  layout.restartInterval = int(cinfo.restart_interval);
  for (int i = 0; i < cinfo.comps_in_scan; ++i) {
    const jpeg_component_info& c = *cinfo.cur_comp_info[i];
    const JHUFF_TBL* dcTable = cinfo.dc_huff_tbl_ptrs[c.dc_tbl_no];
    const JHUFF_TBL* acTable = cinfo.ac_huff_tbl_ptrs[c.ac_tbl_no];
    if (dcTable == nullptr || acTable == nullptr || c.quant_table == nullptr || c.quant_table->quantval[0] > 32767) {
      return false;
    }
    JpegHuffmanCodes& dcCodes = dc.codes[std::size_t(2 * i)];
    JpegHuffmanCodes& acCodes = dc.codes[std::size_t(2 * i + 1)];
    copyCodes(*dcTable, dcCodes);
    copyCodes(*acTable, acCodes);
    JpegDcComponent component{c.MCU_width, c.MCU_height, int(c.width_in_blocks), int(c.height_in_blocks),
                              int(c.quant_table->quantval[0]), &dcCodes, &acCodes};
    component.blockSide = blockSideOf(cinfo, c);
    std::copy_n(c.quant_table->quantval, DCTSIZE2, component.quantisers.begin());
    layout.components.push_back(component);
  }
  return true;
}

// A component's samples as a plane of the picture's size: those of blocks
// of 2 x 2 samples reach a sample further where the picture's side is not a
// multiple of 16 (libjpeg's decode leaves them out).
JpegDcPlane pictureSizedPlane(std::vector<std::uint8_t> samples, int width, int height, int pictureWidth,
                              int pictureHeight) {
  if (width <= pictureWidth && height <= pictureHeight) return JpegDcPlane{std::move(samples), width, height};
  const int keptWidth = std::min(width, pictureWidth), keptHeight = std::min(height, pictureHeight);
  for (int y = 0; y < keptHeight; ++y) {
    std::memmove(samples.data() + std::size_t(y) * std::size_t(keptWidth),
                 samples.data() + std::size_t(y) * std::size_t(width), std::size_t(keptWidth));
  }
  samples.resize(std::size_t(keptWidth) * std::size_t(keptHeight));
  return JpegDcPlane{std::move(samples), keptWidth, keptHeight};
}

// The DC-only decode of the scan libjpeg is at, into `dc`, when its planes
// fit in `room` bytes and the file is one it is sure of; libjpeg's state is
// left as it was (it has read nothing of the scan) for it to decode instead.
bool decodeDcOnly(const jpeg_decompress_struct& cinfo, std::uint64_t room, DcOnlyDecode& dc) {
  if (!dcOnlyLayout(cinfo, dc)) return false;
  std::uint64_t planeBytes = std::uint64_t(cinfo.output_width) * 2 + 2;
  for (const JpegDcComponent& c : dc.layout.components) {
    planeBytes += std::uint64_t(c.widthInBlocks) * std::uint64_t(c.heightInBlocks) * std::uint64_t(c.blockSide) *
                  std::uint64_t(c.blockSide);
  }
  if (planeBytes > room) return false;
  const std::span<const std::uint8_t> data(cinfo.src->next_input_byte, cinfo.src->bytes_in_buffer);
  try {
    auto planes = decodeJpegDcScan(dc.layout, data);
    if (!planes) return false;
    dc.picture = JpegDcPicture{int(cinfo.output_width), int(cinfo.output_height), {}};
    dc.picture.planes.resize(planes->size());
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
      const jpeg_component_info& c = *cinfo.cur_comp_info[i];
      const int side = dc.layout.components[std::size_t(i)].blockSide;
      dc.picture.planes[std::size_t(c.component_index)] =
          pictureSizedPlane(std::move((*planes)[std::size_t(i)]), int(c.width_in_blocks) * side,
                            int(c.height_in_blocks) * side, dc.picture.width, dc.picture.height);
    }
    dc.scratch.resize(std::size_t(cinfo.output_width) * 2 + 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return validJpegDcPicture(dc.picture);
}

// The scaler for the stored target `to` of a decode at cinfo's output size,
// or why there is none.
std::optional<std::string> makeScaler(const jpeg_decompress_struct& cinfo, ScaledSize to, const DecodeLimits& limits,
                                      JpegBuffers& buffers) {
  buffers.scaler = RowScaler::make(int(std::min<JDIMENSION>(cinfo.output_width, INT_MAX)),
                                   int(std::min<JDIMENSION>(cinfo.output_height, INT_MAX)), to.width, to.height,
                                   limits.downscale);
  if (!buffers.scaler) return "Out of memory for the JPEG's pixels.";
  return std::nullopt;
}

// The region `region` of the upright result in the stored picture at
// `target`, the size the rows are resampled to, or at the decode's own.
PixelRegion storedRegionOf(const jpeg_decompress_struct& cinfo, std::optional<ScaledSize> target,
                           ExifOrientation orientation, const PixelRegion& region) {
  const int width = target ? target->width : int(std::min<JDIMENSION>(cinfo.output_width, INT_MAX));
  const int height = target ? target->height : int(std::min<JDIMENSION>(cinfo.output_height, INT_MAX));
  const bool swaps = swapsSides(orientation);
  return storedRegion(region, orientation, swaps ? height : width, swaps ? width : height);
}

// The memory of a region's decode, `buffers.stored` set: the upright
// region's pixels and a strip of stored rows to turn (but for rows resampled
// as they come, whose scaler is made once the rows are cropped) and rows of
// the decode's whole width (wider than the cropped rows need); or why there
// is none.
std::optional<std::string> allocateRegion(const jpeg_decompress_struct& cinfo, std::optional<ScaledSize> target,
                                          ExifOrientation orientation, const PixelRegion& region,
                                          JpegBuffers& buffers) {
  const PixelRegion stored = storedRegionOf(cinfo, target, orientation, region);
  const int width = target ? target->width : int(std::min<JDIMENSION>(cinfo.output_width, INT_MAX));
  const int height = target ? target->height : int(std::min<JDIMENSION>(cinfo.output_height, INT_MAX));
  if (!stored.within(width, height)) return "The region is not within the JPEG's pixels.";
  buffers.stored = stored;
  // Turned upright as the rows come, a strip at a time.
  const bool turned = orientation > kUpright && orientation <= 8;
  if (!target) {
    buffers.pixels = Bitmap::allocateUnset(ImageInfo::makeN32Premul(region.width, region.height));
    if (turned) {
      const int rows = std::min(kStripRows, stored.height);
      buffers.strip = Bitmap::allocateUnset(ImageInfo::makeN32Premul(stored.width, rows));
    }
  }
  try {
    buffers.row.resize(std::size_t(cinfo.output_width) * 4);
    buffers.wholeRow.resize(buffers.row.size());
  } catch (const std::bad_alloc&) {
    buffers.pixels.reset();
    return "Out of memory for the JPEG's pixels.";
  }
  if (!target && (!buffers.pixels || (turned && !buffers.strip))) return "Out of memory for the JPEG's pixels.";
  return std::nullopt;
}

// libjpeg's upsampling takes a cropped row's ends as the picture's edge: a
// region's decode keeps two of the decode's blocks to spare each side.
// (Its skipping of rows upsamples the next row from its true neighbours.)
int spareColumns(const jpeg_decompress_struct& cinfo) {
  return 2 * cinfo.max_h_samp_factor * cinfo.min_DCT_scaled_size;
}

// Whether libjpeg's cropped rows are its whole rows' columns: not for
// chroma of a quarter of the luma's width (4:1:1), whose cropped rows at a
// reduced scale part from the whole ones at their start.
bool cropsAsWhole(const jpeg_decompress_struct& cinfo) {
  for (int i = 0; i < cinfo.num_components; ++i) {
    if (cinfo.max_h_samp_factor > 2 * cinfo.comp_info[i].h_samp_factor) return false;
  }
  return true;
}

// Crops the source's rows to hold the columns [from, to) and their spare
// ones (libjpeg widens the crop to whole blocks); rows that libjpeg would
// not crop as they are stay whole.
void cropColumns(RowSource& source, int from, int to, std::vector<std::uint8_t>& wholeRow) {
  jpeg_decompress_struct& cinfo = *source.cinfo;
  if (!source.dcOnly && !cropsAsWhole(cinfo)) return;
  const int first = std::max(0, from - spareColumns(cinfo));
  const int end = std::min(source.width(), to + spareColumns(cinfo));
  if (source.dcOnly) {
    source.left = first;
    source.columns = end - first;
    source.wholeRow = &wholeRow;
    return;
  }
  JDIMENSION x = JDIMENSION(first), width = JDIMENSION(end - first);
  jpeg_crop_scanline(&cinfo, &x, &width);
  source.left = int(x);
  source.columns = int(width);
}

// The rows of the stored region, from the source cropped to hold its
// columns, into buffers.pixels (the upright region's), turned a strip at a
// time where they turn; the rows below it are read too, so that their data
// is checked as that of the whole decode is.
void readRegionRows(RowSource& source, const PixelRegion& stored, ExifOrientation orientation,
                    JpegBuffers& buffers) {
  Bitmap& out = *buffers.pixels;
  Bitmap* strip = buffers.strip ? &*buffers.strip : nullptr;
  // The strip's rows: the region's rows [first, first + gathered).
  int first = 0, gathered = 0;
  const auto place = [&] {
    placeRowsUpright(reinterpret_cast<const std::uint32_t*>(strip->data()), strip->rowBytes() / 4, first, gathered,
                     orientation, out);
    gathered = 0;
  };
  std::uint8_t* row = buffers.row.data();
  while (!source.done()) {
    const int y = source.scanline();
    if (source.read(row) == 0) break;
    if (y < stored.top || y >= stored.bottom()) continue;
    if (strip && gathered == 0) first = y - stored.top;
    Bitmap& to = strip ? *strip : out;
    std::memcpy(to.data() + std::size_t(strip ? gathered : y - stored.top) * to.rowBytes(),
                row + std::size_t(stored.left - source.left) * 4, std::size_t(stored.width) * 4);
    if (strip && ++gathered == strip->height()) place();
  }
  if (strip && gathered > 0) place();
}

// A region's decode (started, buffers.stored set): the columns it reaches
// over, its rows from the first it reaches (libjpeg skips those above), into
// the upright region's pixels or through the scaler of its window of
// `target` (whose result decodeJpeg turns).
// False when the scaler's memory cannot be had.
bool readRegion(RowSource& source, std::optional<ScaledSize> target, const DecodeLimits& limits,
                ExifOrientation orientation, JpegBuffers& buffers) {
  const PixelRegion& stored = *buffers.stored;
  const int width = source.width(), height = source.height();
  if (!target) {
    cropColumns(source, stored.left, stored.right(), buffers.wholeRow);
    source.skip(stored.top);
    readRegionRows(source, stored, orientation, buffers);
    return true;
  }
  const auto columns = sourceSpan(width, target->width, stored.left, stored.right(), limits.downscale);
  const int firstRow = sourceSpan(height, target->height, stored.top, stored.bottom(), limits.downscale).first;
  cropColumns(source, columns.first, columns.second, buffers.wholeRow);
  source.skip(firstRow);
  buffers.scaler = RowScaler::makeWindow(
      width, height, target->width, target->height,
      ScaleWindow{stored.left, stored.top, stored.width, stored.height, source.left, source.scanline(), source.width()},
      limits.downscale);
  if (!buffers.scaler) return false;
  readRowsScaled(source, *buffers.scaler);
  return true;
}

bool decodeGuarded(JpegState& state, Bytes bytes, const DecodeLimits& limits, ExifOrientation orientation,
                   std::optional<ScaledSize> resampledTo, std::optional<PixelRegion> region, JpegBuffers& buffers) {
  jpeg_decompress_struct& cinfo = state.cinfo;
  openAndReadHeader(state, bytes);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  DecodePlan plan;
  bool halved = false;
  std::optional<ScaledSize> target;
  {
    // (Gone before libjpeg may jump out again.)
    auto fitted = fitToBudget(cinfo, limits);
    if (fitted) target = storedTarget(cinfo, *fitted, orientation, resampledTo);
    // A halved decode's region is cut from its whole result.
    auto failure = !fitted                      ? fitted.error()
                   : region && !fitted->halved ? allocateRegion(cinfo, target, orientation, *region, buffers)
                   : target                    ? makeScaler(cinfo, *target, limits, buffers)
                                               : allocateBuffers(cinfo, *fitted, orientation, buffers);
    if (failure) {
      state.failure = std::move(*failure);
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    plan = fitted->plan;
    halved = fitted->halved;
  }
  // What the budget leaves beside the pixels is libjpeg's, with room for
  // its tables and row buffers (a few MB for the widest images): its
  // whole-image buffers fail to allocate beyond that.
  constexpr std::uint64_t kWorkingRoom = std::uint64_t(16) << 20;
  const std::uint64_t pixelBytes = saturatedBytes(pixelCount(plan.width, plan.height), 4);
  const std::uint64_t left = limits.maxBytes - std::min(limits.maxBytes, pixelBytes);
  constexpr std::uint64_t most = std::uint64_t(LONG_MAX) - kWorkingRoom;
  cinfo.mem->max_memory_to_use = long(std::min(left, most) + kWorkingRoom);
  jpeg_start_decompress(&cinfo);
  RowSource source{&cinfo, cmyk, int(std::min<JDIMENSION>(cinfo.output_width, INT_MAX))};
  if (takesDcOnly(cinfo) && decodeDcOnly(cinfo, std::uint64_t(cinfo.mem->max_memory_to_use), buffers.dcOnly)) {
    source.dcOnly = &buffers.dcOnly;
  }
  if (buffers.stored) {
    if (!readRegion(source, target, limits, orientation, buffers)) {
      state.failure = "Out of memory for the JPEG's pixels.";
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
  } else if (buffers.scaler) {
    readRowsScaled(source, *buffers.scaler);
  } else if (halved) {
    readRowsHalved(source, buffers, orientation);
  } else if (buffers.strip) {
    readRowsUpright(source, *buffers.strip, orientation, *buffers.pixels);
  } else {
    Bitmap& pixels = *buffers.pixels;
    while (!source.done()) source.read(pixels.data() + std::size_t(source.scanline()) * pixels.rowBytes());
  }
  // The DC-only decode has checked the rest of the file, which libjpeg has
  // not read.
  if (!source.dcOnly) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

std::expected<EncodedInfo, std::string> jpegInfo(Bytes bytes) {
  auto state = std::make_unique<JpegState>();
  EncodedInfo info{EncodedFormat::JPEG, 0, 0};
  const bool read = runGuarded(*state, [&] {
    openAndReadHeader(*state, bytes);
    info.width = int(std::min<JDIMENSION>(state->cinfo.image_width, INT_MAX));
    info.height = int(std::min<JDIMENSION>(state->cinfo.image_height, INT_MAX));
    jpeg_destroy_decompress(&state->cinfo);
    return true;
  });
  if (!read) return std::unexpected(errorOf(*state, "Could not read the JPEG header: "));
  return info;
}

std::expected<DecodePlan, std::string> planJpeg(Bytes bytes, const DecodeLimits& limits) {
  auto state = std::make_unique<JpegState>();
  DecodePlan plan;
  const bool fits = runGuarded(*state, [&] {
    openAndReadHeader(*state, bytes);
    auto fitted = fitToBudget(state->cinfo, limits);
    if (fitted) plan = fitted->plan;
    else state->failure = fitted.error();
    jpeg_destroy_decompress(&state->cinfo);
    return fitted.has_value();
  });
  if (!fits) return std::unexpected(errorOf(*state, "Could not read the JPEG header: "));
  return plan;
}

std::expected<Bitmap, std::string> decodeJpeg(Bytes bytes, const DecodeLimits& limits, ExifOrientation orientation,
                                              std::optional<ScaledSize> resampledTo,
                                              std::optional<PixelRegion> region) {
  JpegBuffers buffers;
  auto state = std::make_unique<JpegState>();
  if (!runGuarded(*state, [&] {
        return decodeGuarded(*state, bytes, limits, orientation, resampledTo, region, buffers);
      })) {
    return std::unexpected(errorOf(*state, "Could not decode the JPEG: "));
  }
  if (!buffers.scaler) {
    // A region's decode turned its rows as they came.
    if (!region || buffers.stored) return std::move(*buffers.pixels);
    // A halved decode's region, cut from its whole result.
    const Bitmap& whole = *buffers.pixels;
    if (!region->within(whole.width(), whole.height())) {
      return std::unexpected("The region is not within the JPEG's pixels.");
    }
    auto part = Bitmap::allocateUnset(ImageInfo::makeN32Premul(region->width, region->height));
    if (!part || !whole.pixmap().readPixels(part->pixmap(), region->left, region->top)) {
      return std::unexpected("Out of memory for the JPEG's pixels.");
    }
    return std::move(*part);
  }
  // Resampled in the stored picture's direction: the result turned, a copy
  // of the smaller size where the turn is a quarter.
  auto upright = orientUpright(std::move(buffers.scaler->result()), orientation);
  if (!upright) return std::unexpected("Out of memory for the upright image's pixels.");
  return std::move(*upright);
}

}  // namespace qor::gfx
