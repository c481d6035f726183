/*
 * Scans JSON text in one pass, without recursion, and counts objects that open directly inside a
 * "layers" array. A stack of frames remembers, for each open object or array, what the next string
 * or bracket means. Strings are skipped whole, so brackets and commas inside them change nothing;
 * those in name position go through the name matcher, whose answer marks the array that follows.
 */
#include "engine/gfx/lottie/layer_count.h"

#include <charconv>
#include <vector>

#include "engine/gfx/lottie/content_check.h"

namespace qor::gfx {

namespace {

// Whether a member name, as written between its quotes, reads "layers"
// once its escapes are resolved.
bool namesLayers(std::string_view raw) {
  constexpr std::string_view kLayers = "layers";
  if (raw.find('\\') == std::string_view::npos) return raw == kLayers;
  std::size_t matched = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\\') {
      // Only \uXXXX can spell a letter.
      if (i + 5 >= raw.size() || raw[i + 1] != 'u') return false;
      unsigned value = 0;
      const char* digits = raw.data() + i + 2;
      const auto [end, error] = std::from_chars(digits, digits + 4, value, 16);
      if (error != std::errc() || end != digits + 4 || value >= 0x80) return false;
      c = static_cast<char>(value);
      i += 5;
    }
    if (matched >= kLayers.size() || c != kLayers[matched]) return false;
    ++matched;
  }
  return matched == kLayers.size();
}

struct Frame {
  bool object = false;
  // Objects: the next string is a member name; the last name read was
  // "layers". Arrays: its elements are layers.
  bool expectName = false;
  bool namedLayers = false;
  bool layers = false;
};

}  // namespace

std::uint64_t countLottieLayers(std::string_view json, std::uint64_t limit) {
  std::uint64_t count = 0;
  std::vector<Frame> open;
  for (std::size_t i = 0; i < json.size() && count <= limit; ++i) {
    const char c = json[i];
    if (c == '"') {
      const std::size_t start = i + 1;
      std::size_t end = start;
      while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
      // An unterminated string ends the scan with the count so far.
      if (end >= json.size()) break;
      if (!open.empty() && open.back().object && open.back().expectName) {
        open.back().namedLayers = namesLayers(json.substr(start, end - start));
        // Cleared so that a string value, as in "nm":"layers", is not taken for a name.
        open.back().expectName = false;
      }
      i = end;
    } else if (c == '{' || c == '[') {
      if (open.size() >= std::size_t(kLottieMaxJsonDepth)) break;
      // Only direct elements count: {"layers":[{"shapes":[{}]},{}]} gives 2, as the "shapes" array
      // is unmarked.
      const bool inLayers = !open.empty() && !open.back().object && open.back().layers;
      const bool layersValue = !open.empty() && open.back().object && open.back().namedLayers;
      if (c == '{') {
        if (inLayers) ++count;
        open.push_back({.object = true, .expectName = true});
      } else {
        open.push_back({.layers = layersValue});
      }
    } else if (c == '}' || c == ']') {
      // A stray closing bracket on an empty stack is ignored.
      if (!open.empty()) open.pop_back();
    } else if (c == ',' && !open.empty() && open.back().object) {
      open.back().expectName = true;
      // Forgets the finished member, so its mark cannot reach a later value.
      open.back().namedLayers = false;
    }
  }
  return count;
}

}  // namespace qor::gfx
