// The media parsers against lying and malformed inputs, and the rules the
// containers answer by.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/apng_container.h"
#include "engine/media/gif_container.h"
#include "engine/media/gstreamer_runtime.h"
#include "engine/media/lottie_container.h"
#include "engine/media/mp3_container.h"
#include "engine/media/mp4_box_reader.h"
#include "engine/media/streamed_samples.h"
#include "engine/media/video_demuxing_service.h"
#include "engine/media/video_thumbnail_cache.h"
#include "engine/media/wav_container.h"
#include "engine/resources/memory_data_provider.h"

namespace qor::media {
namespace {

// Feeds hand-built media files, mostly assembled byte by byte, to the parsers and checks both what
// they accept and how they refuse. The helpers write numbers and boxes into vectors; readBytes
// gives an MP4 to the box reader through a bounds-checked callback, while dataOf copies bytes into
// an owned buffer for the loaders that take whole data. Most tests pair a well-formed input with
// variants that differ in one respect, so that a refusal can be traced to that respect. The last
// tests cover the choice of codec elements, the wording of element errors and the thumbnail
// cache's order of eviction.
types::Data dataOf(const std::vector<std::uint8_t>& bytes) {
  auto copy = std::make_unique<std::byte[]>(bytes.size());
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return types::Data(std::move(copy), std::uint32_t(bytes.size()));
}

// Big-endian, for MP4 boxes; the le variants below serve WAV, whose numbers are little-endian.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s : {24, 16, 8, 0}) out.push_back(std::uint8_t(v >> s));
}
void put16le(std::vector<std::uint8_t>& out, std::uint16_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s : {0, 8, 16, 24}) out.push_back(std::uint8_t(v >> s));
}
std::vector<std::uint8_t> box(const char* type, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out;
  put32(out, std::uint32_t(payload.size() + 8));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}
std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Version 0 layout: 12 bytes of version, flags and two times come before the timescale, and zeros
// fill the payload up to its 100 bytes.
std::vector<std::uint8_t> movieHeader(std::uint32_t timescale, std::uint32_t duration) {
  std::vector<std::uint8_t> p(12, 0);
  put32(p, timescale);
  put32(p, duration);
  p.resize(100, 0);
  return box("mvhd", p);
}
// A sound track of one sample of `size` bytes at `offset`, with `count`
// declared in stsz.
std::vector<std::uint8_t> soundTrack(std::uint32_t timescale, std::uint32_t count, std::uint32_t offset,
                                     const std::vector<std::uint8_t>& moreTables = {}) {
  // As in the movie header, the timescale follows 12 bytes of version, flags and times. With a
  // timescale of 48000 the duration of 1000 is about 21 ms.
  std::vector<std::uint8_t> mdhd(12, 0);
  put32(mdhd, timescale);
  put32(mdhd, 1000);
  mdhd.resize(24, 0);
  std::vector<std::uint8_t> hdlr(8, 0);
  hdlr.insert(hdlr.end(), {'s', 'o', 'u', 'n'});
  hdlr.resize(24, 0);
  std::vector<std::uint8_t> stsz(4, 0);
  put32(stsz, 0);
  put32(stsz, count);
  // One size entry is written whatever count says, so a count other than 1 disagrees with the
  // table on purpose.
  put32(stsz, 4);
  std::vector<std::uint8_t> stco(4, 0);
  put32(stco, 1);
  put32(stco, offset);
  std::vector<std::uint8_t> stsc(4, 0);
  put32(stsc, 1);
  put32(stsc, 1);
  put32(stsc, 1);
  put32(stsc, 1);
  // moreTables must hold complete boxes, since it is joined to the other tables as it is; empty,
  // it adds nothing.
  const auto stbl = box("stbl", cat({box("stsz", stsz), box("stco", stco), box("stsc", stsc), moreTables}));
  return box("trak", box("mdia", cat({box("mdhd", mdhd), box("hdlr", hdlr), box("minf", stbl)})));
}

// Stands in for a file that is completely present: a read outside it is Failed, never a request to
// wait for more bytes.
MP4ReadResult readBytes(const std::vector<std::uint8_t>& file) {
  return readMP4(file.size(), [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    // The offset is checked first so that the subtraction cannot wrap below 0, and subtracting
    // avoids the sum offset + n, which could overflow for offsets near the top of the range.
    if (offset > file.size() || n > file.size() - offset) return ReadStatus::Failed;
    std::memcpy(out, file.data() + offset, n);
    return ReadStatus::Ok;
  });
}

TEST(MP4BoxReaderTest, AcceptsSoundFileAndRefusesLyingSizesAndCounts) {
  // The ftyp box takes 16 bytes, so the movie box begins at byte 16. The sample's 4 bytes at
  // offset 16 lie within the file, which is what the reader asks of them here.
  const auto good = cat({box("ftyp", {'i', 's', 'o', 'm', 0, 0, 0, 0}), box("moov", cat({movieHeader(1000, 1000), soundTrack(48000, 1, 16)}))});
  const MP4ReadResult read = readBytes(good);
  ASSERT_EQ(read.status, ReadStatus::Ok);
  ASSERT_EQ(read.movie.tracks.size(), 1u);
  EXPECT_EQ(read.movie.tracks[0].sampleCount(), 1u);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  } cases[] = {
      {"box past the file", [&] { auto f = good; f[16 + 3] = 0xFF; f[16 + 2] = 0xFF; return f; }()},
      {"sample count beyond its box", cat({box("moov", cat({movieHeader(1000, 1000), soundTrack(48000, 0x40000000, 16)}))})},
      {"sample past the file", cat({box("moov", cat({movieHeader(1000, 1000), soundTrack(48000, 1, 0xFFFFFF00)}))})},
      {"track timescale 0", cat({box("moov", cat({movieHeader(1000, 1000), soundTrack(0, 1, 16)}))})},
      {"no movie box", box("free", std::vector<std::uint8_t>(32, 0))},
      {"empty movie box", box("moov", {})},
  };
  for (const Case& c : cases) EXPECT_EQ(readBytes(c.file).status, ReadStatus::Failed) << c.name;
}

// One entry of the stsc table. Chunks count from 1, and a run holds from its first chunk until the
// next run begins, or to the last chunk.
struct ChunkRun {
  std::uint32_t firstChunk, samplesPerChunk;
};

// A file of 400 bytes of media data followed by a movie box with one sound
// track of `samples` samples of 10 bytes in the chunks at `chunks`, placed
// by `runs`.
std::vector<std::uint8_t> chunkedFile(std::uint32_t samples, const std::vector<std::uint32_t>& chunks,
                                      const std::vector<ChunkRun>& runs) {
  std::vector<std::uint8_t> mdhd(12, 0);
  put32(mdhd, 48000);
  put32(mdhd, 1000);
  mdhd.resize(24, 0);
  std::vector<std::uint8_t> hdlr(8, 0);
  hdlr.insert(hdlr.end(), {'s', 'o', 'u', 'n'});
  hdlr.resize(24, 0);
  std::vector<std::uint8_t> stsz(4, 0), stco(4, 0), stsc(4, 0);
  // A common size other than 0 applies to every sample, so no table of sizes follows the count.
  put32(stsz, 10);
  put32(stsz, samples);
  put32(stco, std::uint32_t(chunks.size()));
  for (const std::uint32_t offset : chunks) put32(stco, offset);
  put32(stsc, std::uint32_t(runs.size()));
  for (const ChunkRun& run : runs) {
    put32(stsc, run.firstChunk);
    put32(stsc, run.samplesPerChunk);
    put32(stsc, 1);
  }
  const auto stbl = box("stbl", cat({box("stsz", stsz), box("stco", stco), box("stsc", stsc)}));
  const auto trak = box("trak", box("mdia", cat({box("mdhd", mdhd), box("hdlr", hdlr), box("minf", stbl)})));
  // The media box comes first, so its 400 bytes lie at offsets 8 to 407 whatever the length of the
  // tables behind it. Chunk offsets can thus be written as constants.
  return cat({box("mdat", std::vector<std::uint8_t>(400, 0)), box("moov", cat({movieHeader(1000, 1000), trak}))});
}

TEST(MP4BoxReaderTest, SampleTablesThatCannotDescribeTheFileAreRefused) {
  const MP4ReadResult good = readBytes(chunkedFile(6, {8, 108, 208}, {{1, 2}}));
  ASSERT_EQ(good.status, ReadStatus::Ok);
  // Two samples of 10 bytes in each chunk: the chunk at 108 gives 108 and 118.
  EXPECT_EQ(good.movie.tracks.at(0).offsets, (std::vector<std::uint64_t>{8, 18, 108, 118, 208, 218}));
  // A last chunk that holds fewer samples than its run says is read.
  EXPECT_EQ(readBytes(chunkedFile(5, {8, 108, 208}, {{1, 2}})).status, ReadStatus::Ok);

  // The size of a file with one chunk. The case below lists three, which adds two offsets of 4
  // bytes, so its last chunk starts 8 bytes before the end and its first 10-byte sample runs 2
  // bytes over.
  const std::uint32_t pastTheEnd = std::uint32_t(chunkedFile(6, {8}, {{1, 6}}).size());
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
  } cases[] = {
      {"samples per chunk beyond the sample count", chunkedFile(6, {8, 108, 208}, {{1, 0xFFFFFFFF}})},
      {"samples per chunk 7 of 6", chunkedFile(6, {8, 108, 208}, {{1, 7}})},
      {"no samples per chunk", chunkedFile(6, {8, 108, 208}, {{1, 2}, {2, 0}})},
      {"a run past the last chunk", chunkedFile(6, {8, 108, 208}, {{1, 2}, {4, 1}})},
      {"runs out of order", chunkedFile(6, {8, 108, 208}, {{1, 2}, {3, 1}, {2, 1}})},
      {"a first run after chunk 1", chunkedFile(6, {8, 108, 208}, {{2, 2}})},
      {"a chunk past the file's end", chunkedFile(6, {8, 108, pastTheEnd}, {{1, 2}})},
      {"samples running into the next chunk", chunkedFile(6, {8, 20}, {{1, 3}})},
      {"chunks left over", chunkedFile(6, {8, 108, 208, 308}, {{1, 2}})},
      {"too few chunks", chunkedFile(6, {8, 108}, {{1, 2}})},
      {"no chunks", chunkedFile(6, {}, {{1, 2}})},
  };
  for (const auto& c : cases) EXPECT_EQ(readBytes(c.file).status, ReadStatus::Failed) << c.name;
}

// A unit is a big-endian length of lengthSize bytes followed by that many bytes. The sample holds
// only when such units, none of them empty, end exactly at its last byte.
TEST(StreamedSamplesTest, ASampleIsNalUnitsThatFillItExactly) {
  using Bytes = std::vector<std::uint8_t>;
  const struct {
    const char* name;
    Bytes bytes;
    std::int32_t lengthSize;
    bool holds;
  } cases[] = {
      {"two units, 4-byte lengths", {0, 0, 0, 2, 0x65, 1, 0, 0, 0, 1, 0x41}, 4, true},
      {"one unit, 1-byte length", {3, 0x67, 1, 2}, 1, true},
      {"one unit, 2-byte length", {0, 1, 0x06}, 2, true},
      {"a length past the sample", {0, 0, 0, 9, 0x65, 1}, 4, false},
      {"bytes after the last unit", {0, 0, 0, 1, 0x65, 7}, 4, false},
      {"an empty unit", {0, 0, 0, 0, 0, 0, 0, 1, 0x65}, 4, false},
      {"the forbidden bit", {0, 0, 0, 1, 0xE5}, 4, false},
      {"a cut length", {0, 0}, 4, false},
      {"no bytes", {}, 4, false},
      {"length size 0", {1, 0x65}, 0, false},
      {"length size 5", {0, 0, 0, 0, 1, 0x65}, 5, false},
  };
  for (const auto& c : cases) EXPECT_EQ(holdsLengthPrefixedUnits(c.bytes, c.lengthSize), c.holds) << c.name;
}

// Sync samples name samples of their track: an empty track marks none,
// however many entries its table lists.
TEST(MP4BoxReaderTest, SyncSamplesStayWithinTheTrack) {
  // The table lists samples 1 and 7, counted from 1. A track of one sample keeps the first as
  // index 0 and drops the second; the entry out of range does not fail the file.
  std::vector<std::uint8_t> stss(4, 0);
  put32(stss, 2);
  put32(stss, 1);
  put32(stss, 7);
  for (const std::uint32_t count : {0u, 1u}) {
    const auto file = cat({box("moov", cat({movieHeader(1000, 1000), soundTrack(48000, count, 16, box("stss", stss))}))});
    const MP4ReadResult read = readBytes(file);
    ASSERT_EQ(read.status, ReadStatus::Ok) << count;
    ASSERT_EQ(read.movie.tracks.size(), 1u);
    const MP4Track& track = read.movie.tracks[0];
    EXPECT_EQ(track.syncSamples.size(), std::size_t(count)) << count;
    for (const std::uint32_t sync : track.syncSamples) EXPECT_LT(sync, track.sampleCount());
  }
}

// An empty movie box is read as zero bytes into an empty buffer.
TEST(MP4BoxReaderTest, EmptyMovieBoxFails) {
  resource::Resource resource;
  resource.state = resource::ResourceState::Ready;
  resource.data = std::make_shared<compute::MemoryDataProvider>(dataOf(cat({box("ftyp", {'i', 's', 'o', 'm'}), box("moov", {})})));
  EXPECT_EQ(compute::VideoDemuxingService().demuxResource(resource).status, compute::VideoDemuxingStatus::Failed);
}

// A sample beyond the bytes at hand could be taken for data still to arrive. The resource is Ready
// and its provider holds the whole file, so nothing more will come, and waiting would never end.
TEST(MP4BoxReaderTest, CompleteFileThatCannotBeReadFailsInsteadOfWaiting) {
  const auto file = cat({box("moov", cat({movieHeader(1000, 1000), soundTrack(48000, 1, 0xFFFFFF00)}))});
  resource::Resource resource;
  resource.state = resource::ResourceState::Ready;
  resource.data = std::make_shared<compute::MemoryDataProvider>(dataOf(file));
  EXPECT_EQ(compute::VideoDemuxingService().demuxResource(resource).status, compute::VideoDemuxingStatus::Failed);
}

// A header of 44 bytes for two channels at 48000 Hz, then `present` zero bytes. dataSize is only
// what the data chunk claims, so the two can disagree.
std::vector<std::uint8_t> wav(std::uint16_t format, std::uint16_t bits, std::uint32_t dataSize, std::size_t present) {
  std::vector<std::uint8_t> f = {'R', 'I', 'F', 'F'};
  // The outer size is the largest possible, yet the tests load such files: a reader must not
  // refuse a file for this field.
  put32le(f, 0xFFFFFFFF);
  f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32le(f, 16);
  put16le(f, format);
  put16le(f, 2);
  put32le(f, 48000);
  // The byte rate and the block size are 0, so the size of a frame has to come from the channels
  // and bits.
  put32le(f, 0);
  put16le(f, 0);
  put16le(f, bits);
  f.insert(f.end(), {'d', 'a', 't', 'a'});
  put32le(f, dataSize);
  f.resize(f.size() + present, 0);
  return f;
}

TEST(WAVTest, FormatsAndLyingSizes) {
  struct Case {
    std::uint16_t format, bits;
    std::optional<compute::AudioSampleFormat> expected;
  } cases[] = {{1, 8, compute::AudioSampleFormat::Unsigned8}, {1, 16, compute::AudioSampleFormat::SignedInteger},
               {1, 24, compute::AudioSampleFormat::SignedInteger}, {3, 32, compute::AudioSampleFormat::Float32},
               {3, 16, std::nullopt}, {1, 12, std::nullopt}, {1, 40, std::nullopt}, {2, 16, std::nullopt}};
  for (const Case& c : cases) {
    auto loaded = compute::loadWAV(dataOf(wav(c.format, c.bits, 8, 8)));
    ASSERT_EQ(loaded.hasValue(), c.expected.has_value()) << c.format << "/" << c.bits;
    if (c.expected) {
      EXPECT_EQ(loaded.value()->getRawAudioSampleFormat(), *c.expected);
    }
  }
  // A format the engine does not read is named for what it is, beside the
  // two it reads.
  const std::pair<std::uint16_t, std::string> refused[] = {
      {0xFFFE, "a WAVE_FORMAT_EXTENSIBLE file (format 65534)"}, {2, "a Microsoft ADPCM file (format 2)"},
      {85, "an MPEG layer 3 file (format 85)"}, {40, "a file (format 40)"}};
  for (const auto& [format, named] : refused) {
    auto loaded = loadWAVTrack(dataOf(wav(format, 16, 8, 8)));
    ASSERT_FALSE(loaded.hasValue()) << format;
    EXPECT_EQ(loaded.error().getMessage(), "[" + named + "; the engine reads PCM (1) and IEEE float (3)] " +
                                               "Unsupported WAV audio format: " + std::to_string(format) + "\n");
  }
  // A data chunk that claims more than the file holds is a file cut short;
  // the sizes of a length not known when the file was written take the
  // bytes present.
  for (const std::uint32_t claimed : {0xFFFFFFF0u, 44u, 0x7FFFF001u}) {
    auto lying = compute::loadWAV(dataOf(wav(1, 16, claimed, 40)));
    ASSERT_FALSE(lying.hasValue()) << claimed;
    EXPECT_EQ(lying.error().id(), "UTILS.WAV_TRUNCATED_DATA_CHUNK");
    EXPECT_EQ(lying.error().getMessage(), "WAV file truncated: its data chunk claims " + std::to_string(claimed) +
                                              " bytes, the file holds 40.\n");
  }
  for (const std::uint32_t unknown : {0xFFFFFFFFu, 0x7FFFF000u}) {
    auto streamed = compute::loadWAV(dataOf(wav(1, 16, unknown, 40)));
    ASSERT_TRUE(streamed.hasValue()) << unknown;
    // Two channels of 16 bits make a frame of 4 bytes, so 40 bytes are 10 frames.
    EXPECT_EQ(streamed.value()->getAudioFrameCount(), 10);
  }
  // A file that does not begin as a WAV file does fails saying so.
  std::vector<std::uint8_t> text(std::begin("plain text, no sound"), std::end("plain text, no sound"));
  auto notWav = loadWAVTrack(dataOf(text));
  ASSERT_FALSE(notWav.hasValue());
  EXPECT_EQ(notWav.error().entries()[0].context,
            "no WAV file: it does not begin with \"RIFF\"");
  // An unknown chunk whose size would wrap a 32-bit sum is truncated.
  auto f = wav(1, 16, 4, 4);
  std::vector<std::uint8_t> junk = {'J', 'U', 'N', 'K'};
  put32le(junk, 0xFFFFFFF8);
  // Byte 12 is just behind "WAVE", where the first chunk starts. The chunk's contents would begin
  // at byte 20, and 20 + 0xFFFFFFF8 wraps to 12 in 32 bits: a reader that trusted the sum would
  // come back to this same chunk again and again. The file is now 56 bytes long, which leaves the
  // 36 that the message names.
  f.insert(f.begin() + 12, junk.begin(), junk.end());
  auto wrapped = loadWAVTrack(dataOf(f));
  ASSERT_FALSE(wrapped.hasValue());
  EXPECT_TRUE(wrapped.error().contains(ErrorId::UTILS_WAV_TRUNCATED_UNKNOWN_CHUNK));
  EXPECT_EQ(wrapped.error().entries()[0].context, "its \"JUNK\" chunk claims 4294967288 bytes, the file holds 36");
}

TEST(GIFTest, CanvasBeyondTheBudgetIsRefusedAndUnknownIndexesAreTransparent) {
  // Header, a 65535 × 65535 screen with no colour table, one 1 × 1 image.
  std::vector<std::uint8_t> huge = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
  // The screen alone asks for 65535 × 65535, about 4.29 billion pixels, though the file has only a
  // few dozen bytes; the limits must judge the declared canvas, not the input's length.
  auto refused = compute::GIFContainer::load(dataOf(huge), gfx::DecodeLimits{});
  ASSERT_FALSE(refused.hasValue());
  EXPECT_TRUE(refused.error().contains(ErrorId::UTILS_GIF_PARSE_FAILED));
  // The same image on a 1 × 1 screen without any colour table draws nothing.
  huge[6] = 1, huge[7] = 0, huge[8] = 1, huge[9] = 0;
  auto tiny = compute::GIFContainer::load(dataOf(huge), gfx::DecodeLimits{});
  ASSERT_TRUE(tiny.hasValue());
  ASSERT_EQ(tiny.value()->getVideoFrameCount(), 1);
  auto frame = tiny.value()->getFrameSkImage(0.0);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->bitmap(), nullptr);
  // The fourth byte of the only pixel is its alpha. An index without a colour leaves it 0 instead
  // of reading outside a table.
  EXPECT_EQ(frame->bitmap()->data()[3], 0);
}

TEST(LottieTest, HeadersThatCannotBeDrawnLeaveNoAnimationAndLongOnesCountFramesWithinRange) {
  // Puts a header's fields in front of one fixed layer, a red solid of 8 × 8 that lasts to frame
  // 10000. The cases therefore differ in their headers only.
  const auto bytes = [](const std::string& header) {
    const std::string json = R"({"v": "5.5.2", )" + header + R"(, "layers": [{"ty": 1, "ind": 1, "ip": 0,
      "op": 10000, "st": 0, "sw": 8, "sh": 8, "sc": "#ff0000", "ks": {"o": {"a": 0, "k": 100},
      "p": {"a": 0, "k": [4, 4, 0]}, "a": {"a": 0, "k": [4, 4, 0]}, "s": {"a": 0, "k": [100, 100, 100]},
      "r": {"a": 0, "k": 0}}}]})";
    return dataOf(std::vector<std::uint8_t>(json.begin(), json.end()));
  };
  const auto animation = [&](const std::string& header) {
    return compute::LottieContainer(bytes(header), gfx::DecodeLimits{});
  };
  // Out points before their in points and frame rates of 0 made durations
  // of no meaning (a frame count near 2^64 and infinite seconds).
  for (const char* refused : {R"("fr": 30, "ip": 0, "op": 0, "w": 8, "h": 8)", R"("fr": 0, "ip": 0, "op": 30, "w": 8, "h": 8)",
                              R"("fr": 30, "ip": 0, "op": 30, "w": 0, "h": 0)"}) {
    // The constructor has no way to report an error, so a refused file leaves a container without
    // video whose frames are null; load, below, turns the same condition into an error.
    const auto container = animation(refused);
    EXPECT_FALSE(container.hasVideo()) << refused;
    EXPECT_EQ(container.getFrameSkImage(0.0), nullptr) << refused;
    // Loading such a file fails and says why.
    const auto loaded = compute::LottieContainer::load(bytes(refused), gfx::DecodeLimits{});
    ASSERT_FALSE(loaded.hasValue()) << refused;
    EXPECT_TRUE(loaded.error().contains(ErrorId::UTILS_LOTTIE_LOAD_FAILED)) << refused;
    EXPECT_NE(loaded.error().getMessage().find("Lottie animation has no"), std::string::npos) << loaded.error().getMessage();
  }
  // The same layer with a usable header loads, so the refusals above come from the header's
  // numbers.
  EXPECT_TRUE(compute::LottieContainer::load(bytes(R"("fr": 30, "ip": 0, "op": 30, "w": 8, "h": 8)"), {}).hasValue());
  // Its length is the animation's own, not its whole frames' (59 frames,
  // 1.9686 s, 118 at 60 a second).
  const auto drop = animation(R"("fr": 29.97, "ip": 0, "op": 59.94, "w": 8, "h": 8)");
  // 59.94 frames at 29.97 a second last 2 s, which is 120 frames at the 60 a second the container
  // counts in.
  ASSERT_TRUE(drop.hasVideo());
  EXPECT_NEAR(drop.getDuration(), 2.0, 1e-12);
  EXPECT_EQ(drop.getVideoFrameCount(), 120);
  // 10,000 frames at one frame in 10,000 seconds last 10^8 seconds: more
  // frames at 60 a second than an int32 holds.
  const auto slow = animation(R"("fr": 0.0001, "ip": 0, "op": 10000, "w": 8, "h": 8)");
  ASSERT_TRUE(slow.hasVideo());
  EXPECT_GT(slow.getDuration(), 9.9e7);
  // 10^8 s at 60 a second are 6 × 10^9 frames, so the count stops at INT32_MAX (about 2.1 × 10^9)
  // instead of wrapping.
  EXPECT_EQ(slow.getVideoFrameCount(), INT32_MAX);
  // Frames are looked up by time, so they must stay reachable across the whole length, even where
  // the frame count no longer covers it. The centre pixel is opaque red each time.
  for (const double t : {0.0, 0.5 * slow.getDuration(), slow.getDuration() - 1.0}) {
    const auto frame = slow.getFrameSkImage(t);
    ASSERT_NE(frame, nullptr) << t;
    EXPECT_EQ(frame->bitmap()->pixmap().getPremulARGB(4, 4), 0xffff0000u) << t;
  }
  const auto usual = animation(R"("fr": 30, "ip": 0, "op": 90, "w": 8, "h": 8)");
  // 90 frames at 30 a second last 3 s, hence 180.
  EXPECT_EQ(usual.getVideoFrameCount(), 180);
}

TEST(APNGTest, RefusesMalformedFiles) {
  const std::vector<std::uint8_t> signature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ErrorId expected;
  } cases[] = {
      {"short", {0x89, 0x50}, ErrorId::UTILS_APNG_DATA_TOO_SMALL},
      {"no signature", std::vector<std::uint8_t>(16, 0), ErrorId::UTILS_APNG_INVALID_SIGNATURE},
      {"no acTL", cat({signature, std::vector<std::uint8_t>(8, 0)}), ErrorId::UTILS_APNG_MISSING_ACTL},
  };
  for (const Case& c : cases) {
    auto loaded = loadAPNG(dataOf(c.bytes), gfx::DecodeLimits{}.maxFrames);
    ASSERT_FALSE(loaded.hasValue()) << c.name;
    EXPECT_TRUE(loaded.error().contains(c.expected)) << c.name;
  }
}

TEST(MP3Test, BytesWithoutFramesFailAndFramesAreIndexed) {
  // A frame begins with eleven set bits, which a run of 0x55 never contains.
  EXPECT_FALSE(compute::loadMP3(dataOf(std::vector<std::uint8_t>(64, 0x55))).hasValue());
  // Five MPEG-1 layer III frames at 128 kbit/s, 44100 Hz: 417 bytes each.
  std::vector<std::uint8_t> file;
  for (int i = 0; i < 5; ++i) {
    // 144 × 128000 / 44100 is 417.96, cut to 417 without padding. Only the 4 header bytes are set,
    // which is enough for the index to step from frame to frame.
    std::vector<std::uint8_t> frame(417, 0);
    frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90, frame[3] = 0x00;
    file.insert(file.end(), frame.begin(), frame.end());
  }
  auto loaded = compute::loadMP3(dataOf(file));
  ASSERT_TRUE(loaded.hasValue());
  EXPECT_EQ(loaded.value()->getAudioPacketCount(), 5);
  EXPECT_EQ(loaded.value()->getAudioSampleRate(), 44100);
  // An MPEG-1 layer III frame holds 1152 samples per channel.
  EXPECT_EQ(loaded.value()->getAudioFrameCount(), 5 * 1152);
  // An ID3v2 tag at the start that declares more than the file holds
  // refuses the file, as the decoder does, though frames lie within the tag
  // (the index found them there); one that fits is read past.
  for (const std::uint32_t size : {0x0FFFFFFFu, 1u}) {
    // The tag's size is stored 7 bits to a byte, so 0x0FFFFFFF becomes four bytes of 0x7F. The
    // final 0 is the tag's one byte of content, which is why a size of 1 fits and the frames start
    // at byte 11.
    std::vector<std::uint8_t> tagged = {'I', 'D', '3', 4, 0, 0, std::uint8_t(size >> 21 & 0x7F),
                                        std::uint8_t(size >> 14 & 0x7F), std::uint8_t(size >> 7 & 0x7F),
                                        std::uint8_t(size & 0x7F), 0};
    tagged.insert(tagged.end(), file.begin(), file.end());
    auto read = compute::loadMP3(dataOf(tagged));
    if (size == 1) {
      ASSERT_TRUE(read.hasValue());
      EXPECT_EQ(read.value()->getAudioFrameCount(), 5 * 1152);
      continue;
    }
    ASSERT_FALSE(read.hasValue());
    EXPECT_TRUE(read.error().contains(ErrorId::COMPUTE_MP3_PARSE_TRACK_DATA_FAILED));
    // The declared length includes the tag's 10-byte header: 268435455 + 10. The file has 10 + 1 +
    // 5 × 417 = 2096 bytes.
    EXPECT_NE(read.error().getMessage().find("the ID3v2 tag at byte 0 declares 268435465 bytes, more than the 2096 "
                                             "bytes of the file from there"),
              std::string::npos)
        << read.error().getMessage();
  }
}

TEST(CodecElementSetTest, AnUnexpectedValueIsAnErrorNotAnExit) {
  // Takes the place of the environment lookup, so the results do not depend on the variables of
  // the process that runs the tests.
  const auto none = [](const char*) -> const char* { return nullptr; };
  // Names are matched with their case: "OSS" is not "oss". The error comes back as text in the
  // result, for the caller to handle.
  EXPECT_EQ(codec::loadCodecElementSet("OSS", false, none).error, "Unexpected QOR_AV_CODECS=OSS, expected oss or fluendo");
  // No name at all is no error but selects a default set.
  EXPECT_TRUE(codec::loadCodecElementSet(nullptr, false, none).error.empty());
  EXPECT_STREQ(codec::loadCodecElementSet(nullptr, false, none).set.h264Decoder, "openh264dec");
  const auto overridden = [](const char* name) -> const char* {
    return std::string(name) == "QOR_AV_OVERRIDE_H264_DECODER" ? "avdec_h264" : nullptr;
  };
  // A single variable replaces one element of the chosen set.
  EXPECT_STREQ(codec::loadCodecElementSet("oss", false, overridden).set.h264Decoder, "avdec_h264");
}

// An element's error tells why even when the element gave no words.
TEST(CodecElementSetTest, AnErrorWithoutWordsNamesItsElement) {
  // GStreamer must be initialised before an element can be made.
  ASSERT_TRUE(codec::initializeGstreamer().hasValue());
  codec::UniqueGstElement element(gst_element_factory_make("identity", "decoder-under-test"));
  ASSERT_NE(element, nullptr);
  for (const char* words : {"", "Internal data stream error."}) {
    GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, words);
    GstMessage* message = gst_message_new_error(GST_OBJECT(element.get()), error, nullptr);
    EXPECT_EQ(codec::errorMessageReason(message, error),
              words[0] != '\0' ? std::string(words)
                                : "the element decoder-under-test stopped with gst-stream-error-quark 7");
    // The message keeps its own copy of the error, so both are released here.
    gst_message_unref(message);
    g_error_free(error);
  }
}

// Beyond its limit the cache lets go of the video used least recently;
// putting a video again replaces its frames.
TEST(VideoThumbnailCacheTest, TheVideoUsedLeastRecentlyGoesFirst) {
  compute::VideoThumbnailCache cache;
  const auto uri = [](std::size_t i) { return "file:///video" + std::to_string(i) + ".mp4"; };
  for (std::size_t i = 0; i < compute::VideoThumbnailCache::kMaxEntries; ++i) {
    cache.put(uri(i), std::make_shared<compute::VideoThumbnails>());
  }
  ASSERT_TRUE(cache.get(uri(0)).has_value());  // now the most recent
  auto replaced = std::make_shared<compute::VideoThumbnails>();
  // Replacing counts as a use and must neither grow the cache nor push another video out. From
  // oldest to newest the order is now 1, 3, 4 and so on, then 0 and 2, so the next new video
  // displaces 1.
  cache.put(uri(2), replaced);
  EXPECT_EQ(cache.size(), compute::VideoThumbnailCache::kMaxEntries);
  cache.put("file:///new.mp4", std::make_shared<compute::VideoThumbnails>());
  EXPECT_EQ(cache.size(), compute::VideoThumbnailCache::kMaxEntries);
  EXPECT_FALSE(cache.contains(uri(1)));
  EXPECT_TRUE(cache.contains(uri(0)) && cache.contains("file:///new.mp4"));
  EXPECT_EQ(cache.get(uri(2)).value(), replaced);
  // Erasing frees a place, so the put that follows evicts nothing and video 3, by now the oldest,
  // stays.
  cache.erase(uri(2));
  cache.put("file:///other.mp4", std::make_shared<compute::VideoThumbnails>());
  EXPECT_TRUE(cache.contains(uri(3)));
}

}  // namespace
}  // namespace qor::media
