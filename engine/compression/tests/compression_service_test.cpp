/*
 * Tests the service and its stream against zstd itself: round trips, error ids, size limits and
 * memory use. Inputs come from sampleData or a repeated character, and compressWithoutSize
 * supplies frames without a size in the header, so that both ways of bounding the output are run.
 * Frames written out byte by byte reach headers that are cut, damaged or claim far more than they
 * hold. One test reads the peak memory of the process from Linux's /proc, so other work in the
 * same process would disturb it.
 */
#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/compression/compressing_stream.h"
#include "engine/compression/compression_service.h"

namespace qor::compression {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The first term repeats every 13 bytes, so the data packs well, and the second shifts the values
// every 1000 bytes, so that misplaced parts show. Byte 1000 is 7000 % 13 + 1 = 7. Sums above 255
// wrap in the cast.
std::vector<std::uint8_t> sampleData(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>((i * 7) % 13 + (i / 1000));
  return data;
}

// A frame that does not record its content size in the header.
std::vector<std::uint8_t> compressWithoutSize(const std::vector<std::uint8_t>& data) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  // One-shot compression knows the whole input and records its size unless this flag is off.
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
  std::vector<std::uint8_t> out(ZSTD_compressBound(data.size()));
  std::size_t written = ZSTD_compress2(context, out.data(), out.size(), data.data(), data.size());
  ZSTD_freeCCtx(context);
  EXPECT_FALSE(ZSTD_isError(written));
  out.resize(written);
  // Guards the helper itself: with a size in the header, the tests that use it would run the
  // declared path unnoticed.
  EXPECT_EQ(ZSTD_getFrameContentSize(out.data(), out.size()), ZSTD_CONTENTSIZE_UNKNOWN);
  return out;
}

// A success becomes "<value>", so a test that expects an id fails with a readable difference
// instead of asking a success for its error.
std::string errorId(const Result<std::vector<std::uint8_t>>& result) {
  return result.hasValue() ? "<value>" : std::string(result.error().id());
}

// The result must hold an error with at least one entry, so callers assert the id first. The
// parameter must be a string too: std::get throws for a number such as "format".
std::string errorParam(const Result<std::vector<std::uint8_t>>& result, const char* name) {
  const auto& params = result.error().entries()[0].info.params;
  auto found = params.find(name);
  return found == params.end() ? "<none>" : std::get<std::string>(found->second);
}

TEST(CompressionService, NamedAndRegisteredAsInterface) {
  CompressionService service;
  EXPECT_EQ(service.name, "CompressionService");
  // The type reported is the interface's and not that of the concrete class.
  EXPECT_EQ(service.getType(), typeid(ICompressionService));
}

TEST(CompressionService, DetectsFormatFromMagicBytes) {
  CompressionService service;
  struct Case {
    std::vector<std::uint8_t> data;
    CompressionFormat expected;
  };
  // Three matching bytes are too few, bytes after the fourth do not matter, and the reversed order
  // is refused.
  const Case cases[] = {
      {{}, CompressionFormat::None},
      {{0x28, 0xB5, 0x2F}, CompressionFormat::None},
      {{0x28, 0xB5, 0x2F, 0xFD}, CompressionFormat::Zstd},
      {{0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x01}, CompressionFormat::Zstd},
      {{0xFD, 0x2F, 0xB5, 0x28}, CompressionFormat::None},
      {bytes("QOR2{}"), CompressionFormat::None},
  };
  for (const auto& c : cases) EXPECT_EQ(service.detectFormat(c.data), c.expected) << c.data.size();
}

TEST(CompressionService, RejectsEmptyInputWhateverTheFormat) {
  CompressionService service;
  std::vector<std::uint8_t> empty;
  EXPECT_EQ(errorId(service.decompress(empty, 0)), "UTILS.COMPRESSION_EMPTY_DATA");
  // Emptiness is checked before the format, so None and the unnamed 7 give this error instead of
  // their own.
  for (auto format : {CompressionFormat::None, CompressionFormat::Zstd, CompressionFormat{7}}) {
    EXPECT_EQ(errorId(service.decompress(empty, format, 0)), "UTILS.COMPRESSION_EMPTY_DATA");
  }
}

TEST(CompressionService, RejectsFormatsItCannotHandle) {
  CompressionService service;
  auto data = bytes("{\"scene\": 1}");

  auto none = service.compress(data, {CompressionFormat::None, 1});
  EXPECT_EQ(errorId(none), "UTILS.COMPRESSION_FORMAT_NONE_FOR_COMPRESS");
  EXPECT_EQ(errorId(service.decompress(data, CompressionFormat::None, 0)),
            "UTILS.COMPRESSION_FORMAT_NONE_FOR_DECOMPRESS");

  // The enum has a fixed underlying type, so 7 is a valid value without a name; it matches no case
  // of the switch and reaches the error behind it.
  auto compressed = service.compress(data, {CompressionFormat{7}, 1});
  ASSERT_EQ(errorId(compressed), "UTILS.COMPRESSION_FORMAT_UNSUPPORTED");
  EXPECT_EQ(compressed.error().getMessage(), "Unsupported compression format: 7\n");
  auto decompressed = service.decompress(data, CompressionFormat{7}, 0);
  ASSERT_EQ(errorId(decompressed), "UTILS.COMPRESSION_FORMAT_UNSUPPORTED");
  EXPECT_EQ(decompressed.error().getMessage(), "Unsupported compression format: 7\n");

  // Without a given format, plain text is refused by its first four bytes, before zstd sees it.
  EXPECT_EQ(errorId(service.decompress(data, 0)), "UTILS.COMPRESSION_NO_MAGIC_BYTES");
}

TEST(CompressionService, RoundTripsAtEveryLevel) {
  CompressionService service;
  auto data = sampleData(100000);
  std::vector<std::uint8_t> level1;
  // 200 stands for the levels outside 0 to 2. It has to come after 1, whose frame it is compared
  // with.
  for (std::uint8_t level : {0, 1, 2, 200}) {
    auto compressed = service.compress(data, {CompressionFormat::Zstd, level});
    ASSERT_TRUE(compressed.hasValue()) << int(level);
    EXPECT_EQ(service.detectFormat(*compressed), CompressionFormat::Zstd);
    EXPECT_EQ(ZSTD_getFrameContentSize(compressed->data(), compressed->size()), data.size());
    // Shows that the worst-case room was given back, which the size alone would not tell.
    EXPECT_EQ(compressed->capacity(), compressed->size());
    auto restored = service.decompress(*compressed, 0);
    ASSERT_TRUE(restored.hasValue()) << int(level);
    EXPECT_EQ(*restored, data);
    if (level == 1) level1 = *compressed;
    if (level == 200) {
      EXPECT_EQ(*compressed, level1);  // default level 3, like "normal"
    }
  }
}

TEST(CompressionService, EmptyInputCompressesToAnEmptyFrame) {
  CompressionService service;
  // Even a frame of nothing has a header, so the result is not empty and decompress does not
  // refuse it as empty input.
  auto compressed = service.compress({}, {CompressionFormat::Zstd, 1});
  ASSERT_TRUE(compressed.hasValue());
  EXPECT_FALSE(compressed->empty());
  auto restored = service.decompress(*compressed, CompressionFormat::Zstd, 0);
  ASSERT_TRUE(restored.hasValue());
  EXPECT_TRUE(restored->empty());
}

TEST(CompressionService, DeclaredSizeWinsOverTheHint) {
  CompressionService service;
  auto data = sampleData(5000);
  auto compressed = service.compress(data, {CompressionFormat::Zstd, 1});
  ASSERT_TRUE(compressed.hasValue());
  // The hint is not read when the header has a size: 1 does not cut the output short, and 2^40
  // neither fails nor allocates.
  for (std::size_t hint : {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{1} << 40}) {
    auto restored = service.decompress(*compressed, CompressionFormat::Zstd, hint);
    ASSERT_TRUE(restored.hasValue()) << hint;
    EXPECT_EQ(*restored, data);
  }
}

// Frames without a declared size grow their output as needed, whatever the
// hint and however well the content compresses.
TEST(CompressionService, SizelessFrameBeyondFourTimesItsSizeDecompresses) {
  CompressionService service;
  std::vector<std::uint8_t> data(300000, 'a');
  auto frame = compressWithoutSize(data);
  ASSERT_GT(data.size(), frame.size() * 4);
  // A hint of 0 starts from the guess of four times the frame, which the assertion above shows to
  // be too small. A hint of 10 starts with ten bytes and grows to 131,072, 262,144 and 524,288.
  // The exact size must end without being taken for a lack of room, and the triple must be trimmed
  // back.
  for (std::size_t hint : {std::size_t{0}, std::size_t{10}, data.size(), data.size() * 3}) {
    auto restored = service.decompress(frame, CompressionFormat::Zstd, hint);
    ASSERT_TRUE(restored.hasValue()) << hint << ": " << restored.error().getMessage();
    EXPECT_EQ(*restored, data);
    EXPECT_EQ(restored->capacity(), restored->size());
  }
}

TEST(CompressionService, CutFramesFail) {
  CompressionService service;
  auto data = sampleData(20000);
  auto compressed = service.compress(data, {CompressionFormat::Zstd, 1});
  ASSERT_TRUE(compressed.hasValue());

  // Five bytes keep the magic but cut the header, so the format is detected and reading the
  // declared size fails.
  std::vector<std::uint8_t> cutHeader(compressed->begin(), compressed->begin() + 5);
  EXPECT_EQ(errorId(service.decompress(cutHeader, 0)), "UTILS.COMPRESSION_ZSTD_INVALID_FRAME");

  // The header is whole here. The decoder uses up all the input while the output still has room,
  // which is reported with zstd's own text for a wrong source size.
  std::vector<std::uint8_t> cutBody(compressed->begin(), compressed->begin() + compressed->size() / 2);
  auto result = service.decompress(cutBody, 0);
  ASSERT_EQ(errorId(result), "UTILS.ZSTD_DECOMPRESS_FAILED");
  EXPECT_EQ(errorParam(result, "reason"), "Src size is incorrect");

  // No declared size can reveal the loss here, only the decoder still waiting for input.
  auto sizeless = compressWithoutSize(data);
  sizeless.resize(sizeless.size() - 3);
  EXPECT_EQ(errorId(service.decompress(sizeless, 0)), "UTILS.ZSTD_DECOMPRESS_FAILED");

  // The magic is right and the rest is not a valid frame; which error comes out is left open.
  std::vector<std::uint8_t> garbage = {0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x58, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_NE(errorId(service.decompress(garbage, 0)), "<value>");
}

// A header may claim any size; nothing is allocated for a claim above the limit.
TEST(CompressionService, DeclaredSizeAboveTheLimitFailsWithoutAllocating) {
  CompressionService service;
  // Single-segment frame declaring 2^40 bytes in an 8-byte content size,
  // followed by one raw last block of one byte.
  std::vector<std::uint8_t> frame = {0x28, 0xB5, 0x2F, 0xFD, 0xE0, 0, 0, 0, 0, 0, 1, 0, 0, 0x09, 0x00, 0x00, 'x'};
  // The size takes the eight bytes after 0xE0, lowest first, and the 1 in the sixth of them is
  // 256^5 = 2^40.
  ASSERT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), 1ull << 40);
  // Refused by the comparison with the limit, before a decoder or an output buffer exists.
  auto result = service.decompress(frame, 0);
  ASSERT_EQ(errorId(result), "UTILS.ZSTD_DECOMPRESS_FAILED");
  EXPECT_NE(errorParam(result, "reason").find("limit"), std::string::npos);
}

// The largest resident size of the process since the last reset, in bytes.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
std::size_t peakMemory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The line gives kilobytes after the label's six characters; stoull skips the blanks in front
    // of the number and stops at the unit. A missing line gives 0, which the test asserts against.
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// A size a frame declares is no more than a bound: room for it is made as
// bytes are decoded, so a few bytes that claim much cost little.
TEST(CompressionService, DeclaredSizeWithinTheLimitIsNotAllocatedBeforeItIsDecoded) {
  CompressionService service;
  // The frame of the "QOR2" text "KLUv/eVxAAAAQAAAAAB6d0tJbVZrYXA": it
  // declares 1 GiB, as much as the limit allows, and holds nine bytes.
  const std::vector<std::uint8_t> frame = {0x28, 0xb5, 0x2f, 0xfd, 0xe5, 0x71, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
                                           0x00, 0x00, 0x7a, 0x77, 0x4b, 0x49, 0x6d, 0x56, 0x6b, 0x61, 0x70};
  // A size equal to the limit passes the check for larger ones, so only the cap on the first room
  // keeps the memory small.
  ASSERT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), service.maxDecompressedSize());
  resetPeakMemory();
  // Right after the reset the peak is about the current resident size, so the later difference is
  // what the two calls added.
  const std::size_t before = peakMemory();
  ASSERT_GT(before, 0u);
  EXPECT_EQ(errorId(service.decompress(frame, 0)), "UTILS.ZSTD_DECOMPRESS_FAILED");
  EXPECT_FALSE(service.decompressText(frame, CompressionFormat::Zstd, 0).hasValue());
  // 64 MiB leaves slack for the first room and the decoder's own memory, and is still a sixteenth
  // of the declared size.
  EXPECT_LT(peakMemory() - before, std::size_t{64} << 20);

  // What a frame holds still comes out whole, far beyond the first room.
  std::vector<std::uint8_t> data(40u << 20, 'q');
  auto compressed = service.compress(data, {CompressionFormat::Zstd, 0});
  ASSERT_TRUE(compressed.hasValue());
  auto restored = service.decompress(*compressed, 0);
  ASSERT_TRUE(restored.hasValue());
  EXPECT_EQ(*restored, data);
  // Growth ends exactly at the declared size, so no doubled room is left over.
  EXPECT_EQ(restored->capacity(), data.size());
}

TEST(CompressionService, OutputIsCappedAtTheLimit) {
  // A small limit lets both sides of it be tested with little data.
  CompressionService service(1000);
  struct Case {
    std::size_t size;
    bool declared;
    bool fits;
  };
  // 1000 bytes just fit and 1001 do not, whether or not the header tells. The 200,000 bytes pack
  // into a small frame whose output has to be stopped while it is being decoded.
  const Case cases[] = {
      {1000, true, true}, {1001, true, false}, {1000, false, true}, {1001, false, false}, {200000, false, false},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> data(c.size, 'z');
    std::vector<std::uint8_t> frame;
    if (c.declared) {
      auto compressed = service.compress(data, {CompressionFormat::Zstd, 1});
      ASSERT_TRUE(compressed.hasValue());
      frame = *compressed;
    } else {
      frame = compressWithoutSize(data);
    }
    // The starting room is cut to the limit, so a hint of 2^40 changes nothing for frames without
    // a size either.
    for (std::size_t hint : {std::size_t{0}, std::size_t{1} << 40}) {
      auto result = service.decompress(frame, hint);
      if (c.fits) {
        ASSERT_TRUE(result.hasValue()) << c.size << " " << c.declared;
        EXPECT_EQ(*result, data);
      } else {
        ASSERT_EQ(errorId(result), "UTILS.ZSTD_DECOMPRESS_FAILED") << c.size << " " << c.declared;
        // Both messages name the limit, the one for a declared size and the one for an output that
        // ran full.
        EXPECT_NE(errorParam(result, "reason").find("1000"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace qor::compression

namespace qor::compression {
namespace {

// What a stream packs, written in pieces of `piece` bytes (one character at
// a time for 1), unpacks to the bytes written, at every level.
TEST(CompressingStream, PacksWhatIsWrittenInAnyPiecesIntoOneFrame) {
  CompressionService service;
  const std::vector<std::uint8_t> data = sampleData(3'000'000);
  for (const std::uint8_t level : {0, 1, 2}) {
    // The sizes take different ways in: single characters fill the put area and reach overflow(),
    // pieces of 4096 gather until one no longer fits, and a million bytes exceed the put area and
    // are packed directly.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{1'000'000}}) {
      auto stream = service.openStream(CompressionConfig{CompressionFormat::Zstd, level});
      ASSERT_NE(stream, nullptr);
      std::ostream out(stream.get());
      for (std::size_t at = 0; at < data.size(); at += piece) {
        // The last piece may be shorter: 732 pieces of 4096 leave 1728 bytes.
        const std::size_t size = std::min(piece, data.size() - at);
        if (piece == 1) {
          out.put(char(data[at]));
        } else {
          out.write(reinterpret_cast<const char*>(data.data() + at), std::streamsize(size));
        }
      }
      // A write that xsputn or overflow refuses sets the stream's error state, so this shows that
      // no packing failed on the way.
      ASSERT_TRUE(out.good());
      // No flush is needed before this, as finish() drains the put area itself.
      auto packed = stream->finish();
      ASSERT_TRUE(packed.hasValue()) << int(level) << " " << piece;
      EXPECT_LT(packed->size(), data.size() / 4);
      auto unpacked = service.decompress(*packed, 0);
      ASSERT_TRUE(unpacked.hasValue()) << errorId(unpacked);
      EXPECT_EQ(*unpacked, data) << int(level) << " " << piece;
      // A finished stream packs nothing more.
      EXPECT_FALSE(stream->finish().hasValue());
    }
  }
}

TEST(CompressingStream, NothingWrittenIsAnEmptyFrameAndOtherFormatsHaveNoStream) {
  CompressionService service;
  auto stream = service.openStream(CompressionConfig{CompressionFormat::Zstd, 0});
  ASSERT_NE(stream, nullptr);
  // With nothing gathered, only the closing pack() runs, and it still writes a complete frame.
  auto packed = stream->finish();
  ASSERT_TRUE(packed.hasValue());
  auto unpacked = service.decompress(*packed, 0);
  ASSERT_TRUE(unpacked.hasValue());
  EXPECT_TRUE(unpacked->empty());
  EXPECT_EQ(service.openStream(CompressionConfig{CompressionFormat::None, 0}), nullptr);
  // An unnamed format gives null just like None, where compress would return an error.
  EXPECT_EQ(service.openStream(CompressionConfig{static_cast<CompressionFormat>(7), 0}), nullptr);
}

}  // namespace
}  // namespace qor::compression

namespace qor::compression {
namespace {

// Text holds the same bytes as the byte form, for frames with and without
// their size, and the same errors.
TEST(CompressionService, TextHoldsTheBytesOfTheByteForm) {
  CompressionService service;
  const std::vector<std::uint8_t> data = sampleData(2'500'000);
  auto framed = service.compress(data, CompressionConfig{CompressionFormat::Zstd, 0});
  ASSERT_TRUE(framed.hasValue());
  // The first frame declares its size and the second does not, so the text form runs both ways of
  // choosing its room.
  for (const auto& frame : {*framed, compressWithoutSize(data)}) {
    auto text = service.decompressText(frame, CompressionFormat::Zstd, 0);
    ASSERT_TRUE(text.hasValue());
    EXPECT_EQ(std::vector<std::uint8_t>(text->begin(), text->end()), data);
  }
  std::vector<std::uint8_t> cut = *framed;
  cut.resize(cut.size() / 2);
  EXPECT_EQ(service.decompressText(cut, CompressionFormat::Zstd, 0).hasValue(), false);
  // decompressText makes its own checks for empty input and format, so they are tested apart from
  // those of decompress.
  EXPECT_EQ(service.decompressText({}, CompressionFormat::Zstd, 0).hasValue(), false);
  EXPECT_EQ(service.decompressText(*framed, CompressionFormat::None, 0).hasValue(), false);
}

// The pieces shown as the text comes out are the whole text in order; an
// answer of false stops the decompression there.
TEST(CompressionService, TextIsShownPieceByPieceAndStopsWhenTheReaderSaysSo) {
  CompressionService service;
  const std::vector<std::uint8_t> data = sampleData(20'000'000);
  // The text is far larger than the first room, so it comes out over several steps and the buffer
  // moves while it grows; the pieces must still join up.
  for (const auto& frame : {*service.compress(data, CompressionConfig{CompressionFormat::Zstd, 0}),
                            compressWithoutSize(data)}) {
    std::string seen;
    std::size_t pieces = 0;
    auto text = service.decompressText(frame, CompressionFormat::Zstd, 0, [&](std::string_view piece) {
      seen.append(piece);
      // Counts the piece and answers true at once, so the decompression goes on.
      return ++pieces > 0;
    }, ICompressionService::kServiceLimit);
    ASSERT_TRUE(text.hasValue());
    EXPECT_EQ(seen, *text);
    // A single piece would mean that the text was shown only when it was complete.
    EXPECT_GT(pieces, 1u);
    std::size_t shown = 0;
    auto stopped = service.decompressText(frame, CompressionFormat::Zstd, 0, [&](std::string_view piece) {
      shown += piece.size();
      return false;
    }, ICompressionService::kServiceLimit);
    ASSERT_FALSE(stopped.hasValue());
    EXPECT_EQ(stopped.error().id(), "UTILS.ZSTD_DECOMPRESS_FAILED");
    // The first answer stops the loop, so at most one step's output was shown.
    EXPECT_LT(shown, data.size());
    // A limit of the call's own holds instead of the service's, whatever
    // the frame declares.
    CompressionService small(1000);
    // The service allows 1000 bytes, but the call's own limit replaces that and admits the full
    // 20,000,000.
    EXPECT_TRUE(small.decompressText(frame, CompressionFormat::Zstd, 0, [](std::string_view) { return true; },
                                     data.size()).hasValue());
    // One byte less than the text is too little: the declared size is refused from the header, the
    // other frame once its output is full.
    EXPECT_FALSE(service.decompressText(frame, CompressionFormat::Zstd, 0, [](std::string_view) { return true; },
                                        data.size() - 1).hasValue());
  }
}

}  // namespace
}  // namespace qor::compression
