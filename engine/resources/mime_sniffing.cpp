/*
 * Recognises a file format by comparing its first bytes with known signatures, in order, and
 * returns at the first match. Binary signatures come first; the search for SVG text comes last
 * because it has no fixed position to test.
 */
#include "engine/resources/mime_sniffing.h"

#include <algorithm>
#include <string_view>

namespace qor::utils {

namespace {

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.starts_with(prefix); }

// The length test must come first, as substr throws when the offset lies past the end.
bool holds(std::string_view bytes, std::size_t offset, std::string_view text) {
  return bytes.size() >= offset + text.size() && bytes.substr(offset, text.size()) == text;
}

// The text after leading white space and an optional UTF-8 byte order mark.
std::string_view skipLeadingSpace(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n')) {
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

types::MimeType detectMimeType(const types::Data& data) {
  using types::MimeType;
  if (!data.bytes || data.size == 0) return MimeType::Unknown;
  const std::string_view bytes(reinterpret_cast<const char*>(data.bytes.get()), data.size);

  if (startsWith(bytes, "\x89PNG\r\n\x1A\n")) return MimeType::ImagePng;
  if (startsWith(bytes, "\xFF\xD8\xFF")) return MimeType::ImageJpeg;
  if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return MimeType::ImageGif;
  // RIFF is a container shared by several formats. Bytes 4 to 7 hold its length, so the name that
  // tells WebP from WAV starts at offset 8.
  if (startsWith(bytes, "RIFF") && holds(bytes, 8, "WEBP")) return MimeType::ImageWebp;
  if (startsWith(bytes, "RIFF") && holds(bytes, 8, "WAVE")) return MimeType::AudioWav;
  if (startsWith(bytes, "%PDF-")) return MimeType::Pdf;
  if (startsWith(bytes, "PK\x03\x04")) return MimeType::Zip;
  if (startsWith(bytes, "ID3")) return MimeType::AudioMpeg;
  // An ISO media file opens with a 4-byte box size, which varies, so the mark is looked for at
  // offset 4 and the major brand right after it at offset 8.
  if (holds(bytes, 4, "ftyp")) return holds(bytes, 8, "M4A ") ? MimeType::AudioMp4 : MimeType::VideoMp4;
  if (startsWith(bytes, "\x1A\x45\xDF\xA3")) {
    const std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 64));
    // WebM and Matroska share the EBML signature, and only the document type named in the header
    // tells them apart.
    return head.find("webm") != std::string_view::npos ? MimeType::VideoWebm : MimeType::VideoMatroska;
  }
  // "BM" alone is too weak a mark: require room for the file and core headers.
  if (startsWith(bytes, "BM") && bytes.size() >= 26) return MimeType::ImageBmp;
  // Only the first 1024 bytes are searched, which bounds the work on large unknown data. After an
  // XML declaration, "<svg" has to appear within them to count.
  const std::string_view text = skipLeadingSpace(bytes.substr(0, std::min<std::size_t>(bytes.size(), 1024)));
  if (text.starts_with("<svg") || (text.starts_with("<?xml") && text.find("<svg") != std::string_view::npos)) {
    return MimeType::ImageSvg;
  }
  return MimeType::Unknown;
}

}  // namespace qor::utils
