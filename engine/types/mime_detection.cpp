/*
 * Names the type of a resource from its bytes first and its path second. With at least 16 bytes,
 * the container signatures are tried and then a switch on the first byte; an Unknown from one step
 * hands over to the next. After these come the extension, an image header probe and, last, a JSON
 * check over the whole text. Content therefore outranks the name: PNG data under a path ending in
 * .jpg is reported as PNG.
 */
#include "engine/types/mime_detection.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include "engine/types/media_signatures.h"
#include "engine/types/svg_root.h"

namespace qor::utils {

namespace {

using types::MimeType;

// Brands are compared as four whole bytes, so the trailing spaces count.
constexpr std::array<std::string_view, 7> kAudioBrands{"F4A ", "F4B ", "M4A ", "M4B ", "M4P ", "MSNV", "NDAS"};
constexpr std::array<std::string_view, 28> kVideoBrands{
    "avc1", "F4V ", "F4P ", "iso2", "iso3", "iso4", "iso5", "iso6", "iso7", "iso8", "iso9", "isoa", "isob", "isom",
    "mmp4", "mp41", "mp42", "NDSC", "NDSH", "NDSM", "NDSP", "NDSS", "NDXC", "NDXH", "NDXM", "NDXP", "NDXS", "XAVC"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view brand) {
  return std::find(list.begin(), list.end(), brand) != list.end();
}

bool startsWithText(std::string_view bytes, std::string_view prefix) { return bytes.starts_with(prefix); }

bool holdsAt(std::string_view bytes, std::size_t offset, std::string_view text) {
  return bytes.size() >= offset + text.size() && bytes.substr(offset, text.size()) == text;
}

const std::uint8_t* unsignedBytes(std::string_view bytes) { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }

// Steps 2 and 3: the container signatures, or Unknown to go on.
MimeType containerSignature(std::string_view bytes) {
  if (startsWithText(bytes, "\x1A\x45\xDF\xA3")) {
    // The subtraction needs at least 4 bytes, which the caller's minimum of 16 gives. The window
    // is the first 64 bytes of a long input and the first 12 of a 16-byte one; without "webm" in
    // it the data counts as Matroska.
    const std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size() - 4, 64));
    return head.find("webm") != std::string_view::npos ? MimeType::VideoWebm : MimeType::VideoMatroska;
  }
  if (holdsAt(bytes, 4, "ftyp")) {
    // A brand in neither list ends in Unknown, which leaves the decision to the later steps.
    const std::string_view brand = bytes.substr(8, 4);
    if (brand == "qt  ") return MimeType::VideoQuicktime;
    if (listed(kAudioBrands, brand)) return MimeType::AudioMp4;
    if (listed(kVideoBrands, brand)) return MimeType::VideoMp4;
  }
  return MimeType::Unknown;
}

// Step 4: the signatures by the first byte, or Unknown to go on.
MimeType leadingByteSignature(std::string_view bytes) {
  const std::uint8_t* raw = unsignedBytes(bytes);
  const std::uint64_t n = bytes.size();
  switch (raw[0]) {
    case 0x00:
      // The length is spelled out because the text holds zero bytes, and a string_view made from
      // the bare literal would end at the first of them.
      return holdsAt(bytes, 1, std::string_view("\x01\x00\x00", 3)) ? MimeType::FontTtf : MimeType::Unknown;
    case 'B':
      return raw[1] == 'M' ? MimeType::ImageBmp : MimeType::Unknown;
    case 'G':
      return startsWithText(bytes, "GIF87a") || startsWithText(bytes, "GIF89a") ? MimeType::ImageGif
                                                                                 : MimeType::Unknown;
    case 'I':
      if (holdsAt(bytes, 1, "D3")) return MimeType::AudioMp3;
      return holdsAt(bytes, 1, std::string_view("I*\x00", 3)) ? MimeType::ImageTiff : MimeType::Unknown;
    case 'M':
      return holdsAt(bytes, 1, std::string_view("M\x00*", 3)) ? MimeType::ImageTiff : MimeType::Unknown;
    case 'O':
      return startsWithText(bytes, "OTTO") ? MimeType::FontOtf : MimeType::Unknown;
    case 'R':
      if (!startsWithText(bytes, "RIFF")) return MimeType::Unknown;
      // Bytes 4 to 7 hold the size of the RIFF chunk and are passed over.
      if (holdsAt(bytes, 8, "WAVE")) return MimeType::AudioWav;
      return holdsAt(bytes, 8, "WEBP") ? MimeType::ImageWebp : MimeType::Unknown;
    case 'W':
      return startsWithText(bytes, "WEBVTT") ? MimeType::TextVtt : MimeType::Unknown;
    case 'w':
      if (startsWithText(bytes, "wOFF")) return MimeType::FontWoff;
      return startsWithText(bytes, "wOF2") ? MimeType::FontWoff2 : MimeType::Unknown;
    case 0x89:
      if (!startsWithText(bytes, "\x89PNG\r\n\x1A\n")) return MimeType::Unknown;
      return isAnimatedPng(raw, n) ? MimeType::ImageApng : MimeType::ImagePng;
    case 0xFE:
      return raw[1] == 0xFF && isUtf16SubRip(raw, std::uint32_t(n)) ? MimeType::SubRip : MimeType::Unknown;
    case 0xFF:
      if (raw[1] == 0xD8 && raw[2] == 0xFF) return MimeType::ImageJpeg;
      // Has to come before the MP3 test: UTF-16 text starting with a "1" begins FF FE 31 00, which
      // isMP3FrameHeader would accept as well.
      if (raw[1] == 0xFE && isUtf16SubRip(raw, std::uint32_t(n))) return MimeType::SubRip;
      return isMP3FrameHeader(raw, n) ? MimeType::AudioMp3 : MimeType::Unknown;
    default:
      // An SVG document is known by its root element, also after white space,
      // a byte order mark and its prolog.
      if (hasSvgRootElement(bytes)) return MimeType::ImageSvg;
      return n >= 30 && isUtf8SubRip(raw, n) ? MimeType::SubRip : MimeType::Unknown;
  }
}

// Step 5: the first row whose extension equals the lower-cased text after
// the path's last ".".
MimeType byExtension(const types::URI& uri) {
  const std::string_view path = uri.getPath();
  const std::size_t dot = path.rfind('.');
  // A path without a dot is looked up whole.
  std::string extension(dot == std::string_view::npos ? path : path.substr(dot + 1));
  // Folds ASCII letters only, whatever the locale is, so "tree.PNG" is looked up as "png".
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return types::mimeTypeFromExtension(extension).value_or(MimeType::Unknown);
}

bool isStillImage(std::string_view bytes) {
  // stb_image takes the length as an int, so a size above INT_MAX could not be passed on
  // unchanged.
  if (bytes.empty() || bytes.size() > std::size_t(INT_MAX)) return false;
  int width = 0;
  int height = 0;
  int components = 0;
  // Reads the image's header for its dimensions and does not decode the pixels.
  return stbi_info_from_memory(unsignedBytes(bytes), int(bytes.size()), &width, &height, &components) != 0;
}

bool isJsonText(std::string_view bytes) {
  // accept checks the syntax without building a value, and the last argument makes a comment in
  // the text an error.
  return !bytes.empty() && nlohmann::json::accept(bytes.begin(), bytes.end(), false);
}

}  // namespace

types::MimeType detectMimeType(const types::URI& uri, const types::Data& data) {
  // Data without a block becomes an empty view, which fails the byte tests below and leaves the
  // extension as the only source of an answer.
  const std::string_view bytes = data.bytes ? std::string_view(reinterpret_cast<const char*>(data.bytes.get()), data.size)
                                            : std::string_view();
  // Shorter data skips the signatures, as leadingByteSignature reads raw[0] to raw[2] without a
  // size check of its own.
  if (bytes.size() >= 16) {
    if (const MimeType container = containerSignature(bytes); container != MimeType::Unknown) return container;
    if (const MimeType leading = leadingByteSignature(bytes); leading != MimeType::Unknown) return leading;
  }
  if (const MimeType extension = byExtension(uri); extension != MimeType::Unknown) return extension;
  // An image that only this probe recognises gives None, which differs from the Unknown returned
  // when no step matched.
  if (isStillImage(bytes)) return MimeType::None;
  if (isJsonText(bytes)) return MimeType::Json;
  return MimeType::Unknown;
}

}  // namespace qor::utils
