/*
 * Works in two passes over the text: the first collects the ids used with the even-odd rule, the
 * second copies the text and adds the rule to the matching definitions. Matching is literal, so
 * attribute order and spacing must be exactly as in the constants.
 */
#include "engine/gfx/cairo/svg_clip_rules.h"

#include <unordered_set>

namespace qor::gfx {

namespace {

constexpr std::string_view kUse = "clip-path=\"url(#";
constexpr std::string_view kEvenOdd = ")\" clip-rule=\"evenodd\"";
constexpr std::string_view kDefinition = "<clipPath id=\"";

// The ids that an element uses as its clip path with the even-odd rule.
std::unordered_set<std::string_view> evenOddClipIds(std::string_view svg) {
  // The ids are views into `svg`, which must outlive the set.
  std::unordered_set<std::string_view> ids;
  for (std::size_t at = svg.find(kUse); at != std::string_view::npos; at = svg.find(kUse, at)) {
    const std::size_t begin = at + kUse.size();
    const std::size_t end = svg.find(')', begin);
    if (end == std::string_view::npos) break;
    if (svg.substr(end, kEvenOdd.size()) == kEvenOdd) ids.insert(svg.substr(begin, end - begin));
    at = end;
  }
  return ids;
}

}  // namespace

std::string writeSvgClipRulesOnClipPaths(std::string_view svg) {
  const auto ids = evenOddClipIds(svg);
  if (ids.empty()) return std::string(svg);
  std::string out;
  // The added attribute is 20 characters long, leading space included.
  out.reserve(svg.size() + ids.size() * 20);
  std::size_t at = 0;
  for (std::size_t found = svg.find(kDefinition); found != std::string_view::npos;
       found = svg.find(kDefinition, at)) {
    const std::size_t begin = found + kDefinition.size();
    const std::size_t end = svg.find('"', begin);
    if (end == std::string_view::npos) break;
    // Copies through the id's closing quote, so the attribute lands directly after it: `<clipPath
    // id="c1" clip-rule="evenodd"`.
    out.append(svg.substr(at, end + 1 - at));
    if (ids.contains(svg.substr(begin, end - begin))) out.append(" clip-rule=\"evenodd\"");
    at = end + 1;
  }
  out.append(svg.substr(at));
  return out;
}

}  // namespace qor::gfx
