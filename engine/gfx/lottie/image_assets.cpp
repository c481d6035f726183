#include "engine/gfx/lottie/image_assets.h"

#include <array>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include <rapidjson/document.h>

#include "engine/gfx/codec/decode_budget.h"
#include "engine/gfx/codec/png_chunks.h"
#include "engine/types/json_in_place_parse.h"
#include "engine/types/json_text.h"

namespace qor::gfx {

namespace {

using Value = rapidjson::Value;

// Base64 as the animation library reads the text after the first comma of a
// data URI: four characters to three bytes, a character outside the
// alphabet counting as 0.
std::vector<std::uint8_t> decodeDataUri(std::string_view uri) {
  static const std::array<std::uint8_t, 256> kValues = [] {
    std::array<std::uint8_t, 256> values{};
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) values[std::uint8_t(alphabet[i])] = std::uint8_t(i);
    return values;
  }();
  const std::size_t comma = uri.find(',');
  const std::string_view text = comma == std::string_view::npos ? std::string_view() : uri.substr(comma + 1);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t group = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    group = group << 6 | kValues[std::uint8_t(c)];
    if (++count == 4) {
      bytes.insert(bytes.end(), {std::uint8_t(group >> 16), std::uint8_t(group >> 8), std::uint8_t(group)});
      group = 0;
      count = 0;
    }
  }
  if (count >= 2) bytes.push_back(std::uint8_t(group >> (6 * count - 8)));
  if (count == 3) bytes.push_back(std::uint8_t(group >> 2));
  return bytes;
}

// Whether the embedded picture is one the engine reads, within the budget
// for its whole pixels (4 bytes each). The library reads each chunk of a
// PNG whole, into memory of the length the chunk declares, the image data
// too: every chunk must lie within the picture's bytes.
bool decodable(std::string_view uri, const DecodeLimits& limits) {
  const std::vector<std::uint8_t> bytes = decodeDataUri(uri);
  const auto info = readEncodedInfo(std::span(bytes.data(), bytes.size()));
  if (!info) return false;
  if (info->format == EncodedFormat::PNG && checkPngChunks(bytes, PngChunkReading::WholeChunks)) return false;
  const std::uint64_t pixels = pixelCount(info->width, info->height);
  return pixels > 0 && pixels <= limits.maxPixels && saturatedBytes(pixels, 4) <= limits.maxBytes;
}

bool named(const Value::Member& member, const char* name) {
  return member.name.IsString() && std::string_view(member.name.GetString(), member.name.GetStringLength()) == name;
}

// Empties the asset when it is an image that must not be read as it is;
// whether it did. The library takes the last "p" and "e" of an asset.
bool emptyUnlessEmbedded(Value& asset, rapidjson::Document::AllocatorType& allocator, const DecodeLimits& limits) {
  const Value* picture = nullptr;
  int pictures = 0, flags = 0, folders = 0;
  bool embedded = false;
  for (auto& member : asset.GetObject()) {
    if (named(member, "p")) {
      picture = &member.value;
      ++pictures;
    } else if (named(member, "e")) {
      embedded = member.value.IsInt() && member.value.GetInt() != 0;
      ++flags;
    } else if (named(member, "u")) {
      ++folders;
    }
  }
  if (picture == nullptr) return false;
  const bool dataUri = picture->IsString() && std::string_view(picture->GetString()).starts_with("data:");
  const bool keep = embedded && dataUri &&
                    decodable(std::string_view(picture->GetString(), picture->GetStringLength()), limits);
  if (keep && pictures == 1 && flags == 1 && folders == 0) return false;
  Value kept(rapidjson::kStringType);
  if (keep) kept.SetString(picture->GetString(), picture->GetStringLength(), allocator);
  for (auto it = asset.MemberBegin(); it != asset.MemberEnd();) {
    if (named(*it, "p") || named(*it, "e") || named(*it, "u")) {
      it = asset.EraseMember(it);
    } else {
      ++it;
    }
  }
  asset.AddMember("p", kept, allocator);
  asset.AddMember("e", 1, allocator);
  return true;
}

}  // namespace

std::optional<std::string> withEmbeddedImagesOnly(std::string_view json, const DecodeLimits& limits) {
  try {
    rapidjson::Document document;
    if (!types::parseJson(json, document) || !document.IsObject()) return std::nullopt;
    bool changed = false;
    for (auto& member : document.GetObject()) {
      if (!named(member, "assets") || !member.value.IsArray()) continue;
      for (Value& asset : member.value.GetArray()) {
        if (asset.IsObject()) changed = emptyUnlessEmbedded(asset, document.GetAllocator(), limits) || changed;
      }
    }
    if (!changed) return std::string(json);
    return types::jsonText(document);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace qor::gfx
