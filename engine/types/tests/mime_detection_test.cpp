/*
 * Builds small files in memory and checks which media type is detected from their bytes and, where
 * given, their URI. The helpers make the bytes, and detect() parses the URI, wraps the bytes and
 * calls detectMimeType(). One table runs through signatures, file extensions and content tests.
 * Two further tests also call the UTF-16 SubRip check and the animated PNG check directly, on
 * input where a single detail decides the answer.
 */
#include "engine/types/mime_detection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/types/media_signatures.h"

namespace qor::utils {
namespace {

using types::MimeType;

// Copies by size and not up to a NUL, since many headers here contain NUL bytes. The returned Data
// takes over the block.
types::Data bytesOf(const std::string& text) {
  auto bytes = std::make_unique<std::byte[]>(text.size());
  std::memcpy(bytes.get(), text.data(), text.size());
  return types::Data(std::move(bytes), std::uint32_t(text.size()));
}

MimeType detect(const std::string& text, const std::string& uri = "") {
  auto parsed = types::URI::fromString(uri);
  EXPECT_TRUE(parsed.hasValue()) << uri;
  // A URI that doesn't parse is reported by the line above, and detection then goes on with an
  // empty one.
  return detectMimeType(parsed.valueOr(types::URI{}), bytesOf(text));
}

std::string padded(std::string head, std::size_t size = 32) {
  // Lengthens with NUL bytes and never cuts. Without it "GIF89a" is six bytes, too short for the
  // signatures to be tried.
  head.resize(std::max(size, head.size()), '\0');
  return head;
}

// An ISO base media file with the brand.
std::string ftyp(const std::string& brand) { return padded(std::string("\0\0\0\x18", 4) + "ftyp" + brand); }

// A PNG whose chunks are given in order (length 0 each).
std::string png(std::initializer_list<const char*> chunks) {
  std::string bytes = "\x89PNG\r\n\x1A\n";
  // A chunk is 12 bytes: length, type and checksum, with no data between. The explicit lengths of
  // 4 keep the NULs, which a plain literal would lose. The checksums are zero and not the real
  // ones, so the expected types also show that detection doesn't depend on them.
  for (const char* type : chunks) bytes += std::string("\0\0\0\0", 4) + type + std::string("\0\0\0\0", 4);
  return bytes;
}

const std::string kSubRip = "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n";

// Neighbouring cases differ in one point. FF FB 90 is an MP3 frame header, while FF FB F0 carries
// a bit rate index of 15, which the format forbids. acTL makes a PNG animated only when it comes
// before IDAT. An SVG root is still found after a comment of 5000 characters but not after one of
// 70000, so the search is bounded. SubRip text with a non-ASCII letter needs the .srt extension.
// For B.MP3?x=y.png the path's extension counts, not the query's.
TEST(MimeDetectionTest, SignaturesExtensionsAndContentTests) {
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg"/>)";
  struct Case {
    std::string bytes;
    std::string uri;
    MimeType type;
  } cases[] = {
      // Containers: Matroska and WebM by the doc type, ISO brands.
      {padded("\x1A\x45\xDF\xA3....webm"), "", MimeType::VideoWebm},
      {padded("\x1A\x45\xDF\xA3....matroska"), "", MimeType::VideoMatroska},
      {ftyp("isom"), "", MimeType::VideoMp4},
      {ftyp("F4V "), "", MimeType::VideoMp4},
      {ftyp("M4A "), "", MimeType::AudioMp4},
      {ftyp("qt  "), "", MimeType::VideoQuicktime},
      {ftyp("abcd"), "", MimeType::Unknown},
      {ftyp("abcd"), "https://a.test/clip.mp4", MimeType::VideoMp4},
      // The dispatch on the first byte.
      {padded(std::string("\0\x01\0\0", 4)), "", MimeType::FontTtf},
      {padded("OTTO"), "", MimeType::FontOtf},
      {padded("wOFF"), "", MimeType::FontWoff},
      {padded("wOF2"), "", MimeType::FontWoff2},
      {padded("BM"), "", MimeType::ImageBmp},
      {padded("GIF89a"), "", MimeType::ImageGif},
      {padded("ID3"), "", MimeType::AudioMp3},
      {padded(std::string("II*\0", 4)), "", MimeType::ImageTiff},
      {padded(std::string("MM\0*", 4)), "", MimeType::ImageTiff},
      {padded("RIFF....WAVE"), "", MimeType::AudioWav},
      {padded("RIFF....WEBP"), "", MimeType::ImageWebp},
      {padded("WEBVTT\n"), "", MimeType::TextVtt},
      {padded("\xFF\xD8\xFF\xE0"), "", MimeType::ImageJpeg},
      {padded("\xFF\xFB\x90\x64"), "", MimeType::AudioMp3},
      {padded("\xFF\xFB\xF0\x64"), "", MimeType::Unknown},
      {png({"IHDR", "acTL", "IDAT"}), "", MimeType::ImageApng},
      {png({"IHDR", "IDAT", "acTL"}), "", MimeType::ImagePng},
      {kSubRip, "", MimeType::SubRip},
      {"1\r\n00:00:01,000 --> 00:00:02,500\r\nH\xC3\xA9llo\r\n", "", MimeType::Unknown},
      {"1\r\n00:00:01,000 --> 00:00:02,500\r\nH\xC3\xA9llo\r\n", "file:///a/b.srt", MimeType::SubRip},
      // SVG by its root element, past the prolog.
      {svg, "", MimeType::ImageSvg},
      {"\xEF\xBB\xBF \n" + svg, "", MimeType::ImageSvg},
      {R"(<?xml version="1.0"?><!--)" + std::string(5000, 'x') + "-->\n" + svg, "", MimeType::ImageSvg},
      {R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "a>b" [<!ENTITY ns "x>y"><!-- ] -->]>)" + svg, "",
       MimeType::ImageSvg},
      {R"(<svg:svg xmlns:svg="http://www.w3.org/2000/svg"/>)", "", MimeType::ImageSvg},
      {"<svgx xmlns='x'/>  ", "", MimeType::Unknown},
      {R"(<?xml version="1.0"?><html><svg/></html>)", "", MimeType::Unknown},
      {"<!-- " + svg, "", MimeType::Unknown},
      {"<!--" + std::string(70000, 'x') + "-->" + svg, "", MimeType::Unknown},
      // Short data skips the signatures; the extension decides (lower-cased,
      // a "*" row never matches), else the still-image decoder.
      {"GIF89a", "a.gif", MimeType::ImageGif},
      {"GIF89a", "", MimeType::None},
      {"ID3", "", MimeType::Unknown},
      {"not audio at all", "https://x.test/a/B.MP3?x=y.png", MimeType::AudioMpeg},
      {"x", "c.wav", MimeType::AudioWav},
      // The content fallbacks: an image the still-image decoder knows, JSON.
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x01\x01\x01\x80", "", MimeType::None},
      {R"({"v":"5.7.1","layers":[]})", "", MimeType::Json},
      {"42", "", MimeType::Json},
      {R"({"v":)", "", MimeType::Unknown},
      {"", "", MimeType::Unknown},
      {"plain text, long enough to be tested", "", MimeType::Unknown},
  };
  // The message shows the first 60 bytes, as one case is over 70000 long.
  for (const Case& c : cases) EXPECT_EQ(detect(c.bytes, c.uri), c.type) << c.bytes.substr(0, 60) << " " << c.uri;
}

TEST(MimeDetectionTest, Utf16SubRipNeedsItsArrowAndACue) {
  auto utf16 = [](const std::string& text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    // Widens each char to one 16-bit unit with a zero high byte, which is right for the ASCII used
    // here. The byte order mark in front tells the two orders apart.
    for (const char c : text) bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
  };
  const std::string cue = "1\n00:00:01,000 --> 00:00:02,000\nHi\n";
  for (const bool little : {true, false}) {
    const std::string bytes = utf16(cue, little);
    EXPECT_TRUE(isUtf16SubRip(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::uint32_t(bytes.size())));
    EXPECT_EQ(detect(bytes), MimeType::SubRip) << little;
    // No cue number first; the arrow too early.
    const std::string noCue = utf16("x\n00:00:01,000 --> 00:00:02,000\nHi\n", little);
    EXPECT_FALSE(isUtf16SubRip(reinterpret_cast<const std::uint8_t*>(noCue.data()), std::uint32_t(noCue.size())));
    // The arrow starts at character 4, while in the good cue it starts at 15, after a full time.
    // The 30 letters bring the text to 40 characters against the cue's 35, so it isn't refused for
    // being short.
    const std::string early = utf16("1\n1 --> 2\n" + std::string(30, 'a'), little);
    EXPECT_FALSE(isUtf16SubRip(reinterpret_cast<const std::uint8_t*>(early.data()), std::uint32_t(early.size())));
  }
}

TEST(MimeDetectionTest, ChunkWalkOfATruncatedPngStops) {
  // A chunk that claims more bytes than there are ends the walk.
  std::string bytes = "\x89PNG\r\n\x1A\n";
  // The claimed length is 4294967280. Added in 32 bits to the 8 bytes of signature and the chunk's
  // own 12, it would wrap round to 4 and send the walk backwards.
  bytes += std::string("\xFF\xFF\xFF\xF0", 4) + "IHDR";
  EXPECT_FALSE(isAnimatedPng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // The data is already 16 bytes, so nothing is padded. The signature alone still makes it a PNG.
  EXPECT_EQ(detect(padded(bytes, 16)), MimeType::ImagePng);
}

}  // namespace
}  // namespace qor::utils
