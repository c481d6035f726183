// Embedded data-URI images of the SVG pass: the renderer decodes them
// itself (a nested SVG document through its own parser, other formats
// through the image loaders it finds), out of the pass's sight.
#include <glib.h>

#include <algorithm>
#include <memory>

#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/svg/sanitizer_pass.h"
#include "engine/gfx/svg/scan.h"
#include "engine/gfx/svg/style_inliner.h"

namespace qor::gfx::svg_pass {

namespace {

using std::string_view;

// Nested SVG images deeper than this are left out.
constexpr int kMaxEmbeddedDepth = 4;

int percentDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && percentDigit(text[i + 1]) >= 0 && percentDigit(text[i + 2]) >= 0) {
      out += char(percentDigit(text[i + 1]) * 16 + percentDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string base64Decoded(string_view text) {
  const std::string terminated(text);
  gsize size = 0;
  std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(terminated.c_str(), &size), &g_free);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), size) : std::string();
}

// The payload of "data:[<type>][;base64],<payload>"; nothing without a comma.
std::optional<std::string> dataPayload(string_view uri) {
  const std::size_t comma = uri.find(',');
  if (comma == string_view::npos) return std::nullopt;
  const string_view header = trimSvgSpace(uri.substr(5, comma - 5));
  const bool base64 = header.size() >= 7 && equalsIgnoringCase(header.substr(header.size() - 7), ";base64");
  const string_view payload = uri.substr(comma + 1);
  return base64 ? base64Decoded(payload) : percentDecoded(payload);
}

bool isSafeRaster(const std::string& bytes) {
  const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  switch (detectFormat(span)) {
    case EncodedFormat::PNG:
    case EncodedFormat::JPEG:
    case EncodedFormat::WebP:
    case EncodedFormat::GIF:
    case EncodedFormat::BMP: break;
    default: return false;
  }
  // The renderer decodes the whole image: the decoder's pixel limit holds.
  const auto info = readEncodedInfo(span);
  return info && info->width > 0 && info->height > 0 &&
         std::uint64_t(info->width) * std::uint64_t(info->height) <= DecodeLimits{}.maxPixels;
}

}  // namespace

std::optional<EmbeddedImage> limitEmbeddedImage(string_view href, const PassState& state) {
  const auto payload = dataPayload(href);
  if (!payload || payload->empty()) return std::nullopt;
  if (isSafeRaster(*payload)) return EmbeddedImage{std::string(href)};
  // Anything else may be an SVG document to the renderer, however typed.
  if (state.embeddedDepth + 1 >= kMaxEmbeddedDepth) return std::nullopt;
  // Its elements count with the embedding document's; its text counts
  // where the image is drawn.
  DecodeLimits left = state.limits;
  left.maxSvgElements -= std::min(left.maxSvgElements, state.elementCount());
  auto nested = sanitizeSvgAt(inlineSvgStyles(*payload), state.embeddedDepth + 1, left);
  if (!nested) return std::nullopt;
  std::unique_ptr<gchar, decltype(&g_free)> encoded(
      g_base64_encode(reinterpret_cast<const guchar*>(nested->text.data()), nested->text.size()), &g_free);
  return EmbeddedImage{"data:image/svg+xml;base64," + std::string(encoded.get()), nested->elements,
                       nested->textCharacters, nested->reachPerSize};
}

}  // namespace qor::gfx::svg_pass
