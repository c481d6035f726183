// Media types the engine recognises, with one constant table relating each
// number to its MIME text and file extensions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::types {

// Numbers 5 to 9 are the engine's document kinds, 20 to 261 the media types
// of the table; 0 to 4 and 10 to 19 have no table row. Only the values that
// engine code names are listed; every table number is a valid value.
enum class MimeType : std::int32_t {
  None = 0,
  SceneString = 5,
  SceneArchive = 6,
  BlocksString = 7,
  BlocksArchive = 8,
  TemplateString = 9,
  Unknown = 19,
  Json = 56,
  OctetStream = 79,
  Pdf = 87,
  SubRip = 152,
  Zip = 156,
  AudioMp3 = 161,
  AudioMp4 = 162,
  AudioMpeg = 163,
  AudioWav = 167,
  AudioWave = 168,
  FontOtf = 172,
  FontTtf = 173,
  FontWoff = 174,
  FontWoff2 = 175,
  ImageApng = 177,
  ImageBmp = 178,
  ImageGif = 184,
  ImageJpeg = 192,
  ImagePng = 196,
  ImageSvg = 198,
  ImageTiff = 200,
  ImageWebp = 202,
  ImageTga = 204,
  TextVtt = 244,
  VideoMp4 = 256,
  VideoQuicktime = 259,
  VideoWebm = 260,
  VideoMatroska = 261,
};

// The MIME text of the first row with this number, or "unknown".
std::string mimeTypeToString(MimeType type);

// The number of the first row whose MIME text equals `text` byte for byte.
// No case folding, trimming or parameters.
std::optional<MimeType> mimeTypeFromString(std::string_view text);

// The number of the first row whose extension (given without its dot)
// equals `extension` byte for byte. No case folding.
std::optional<MimeType> mimeTypeFromExtension(std::string_view extension);

// The extension of the first row with this number, as stored (a leading "*"
// included), or nothing for a number without a row.
std::optional<std::string> mimeTypeExtension(MimeType type);

}  // namespace qor::types
