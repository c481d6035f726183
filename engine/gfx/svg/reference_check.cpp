// The reference check of the SVG pass: how deep the renderer will recurse,
// how many elements <use> instances hold, and what font sizes and scales
// text reaches through them.
#include <cmath>

#include "engine/gfx/svg/budget_refusals.h"
#include "engine/gfx/svg/limits.h"
#include "engine/gfx/svg/sanitizer_pass.h"

namespace qor::gfx::svg_pass {

namespace {

constexpr const char* kTooDeep = "Failed to parse SVG. Its elements and references nest too deeply.";
constexpr const char* kTooMany = "Failed to parse SVG. Its <use> elements make too many instances.";
constexpr const char* kFontTooLarge = "Failed to parse SVG. A <use> element makes a font size too large.";
constexpr const char* kTooManyDashes = "Failed to parse SVG. Its dash patterns are too fine for its outlines.";
// A bound on a glyph's outline, in em: the most intricate scripts' glyphs
// run to about this.
constexpr double kGlyphOutlineEm = 16;

template <typename Visit>
void forEachChild(ElementInfo& info, Visit&& visit) {
  for (xmlNode* child = info.node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && child->_private != nullptr) visit(*infoOf(child));
  }
}

// The longest chain of children and references from `info`, or a number
// above the limit as soon as one is seen. A reference back into the chain
// (which the renderer refuses) adds nothing.
int longestChain(ElementInfo& info, int level) {
  if (level > kSvgMaxDepth) return kSvgMaxDepth + 1;
  if (info.visiting) return 0;
  if (info.depth >= 0) return info.depth;
  info.visiting = true;
  int longest = 0;
  auto follow = [&](ElementInfo& next) {
    if (longest <= kSvgMaxDepth) longest = std::max(longest, longestChain(next, level + 1));
  };
  forEachChild(info, follow);
  for (ElementInfo* target : info.references) follow(*target);
  if (info.useTarget) follow(*info.useTarget);
  info.visiting = false;
  info.depth = std::min(longest, kSvgMaxDepth) + 1;
  return longest + 1;
}

struct Instances {
  const DecodeLimits& limits;
  long visits = 0;
  double largestText = 0;
  double dashes = 0;
  std::uint64_t characters = 0;
  std::string error;

  // `use` is the <use> element whose target `info` is, if it is one;
  // `instanced` tells whether `info` is inside an instance.
  void walk(ElementInfo& info, double parentFontSize, double parentScale, double parentDash, const ElementInfo* use,
            bool instanced, int level) {
    if (!error.empty()) return;
    if (level > kSvgMaxDepth) {
      error = kTooDeep;
      return;
    }
    if (instanced && ++visits > kSvgMaxInstances) {
      error = kTooMany;
      return;
    }
    const double fontSize = info.font.resolve(parentFontSize);
    // The tree's own sizes are limited in place; only an instance can
    // grow past the limit (relative sizes under a larger one).
    if (fontSize > kSvgMaxFontSize * (1 + 1e-9)) {
      error = kFontTooLarge;
      return;
    }
    const double scale = parentScale * info.transformScale * viewBoxScale(info, use);
    if (info.text) largestText = std::max(largestText, fontSize * scale);
    characters += info.drawnCharacters;
    if (characters > limits.maxSvgTextLength) {
      error = tooMuchText(limits.maxSvgTextLength);
      return;
    }
    // Dash lengths and outlines are both in the element's user units.
    const double dash = info.dashPeriod.value_or(parentDash);
    if (dash > 0) {
      dashes += (info.outline + double(info.characters) * fontSize * kGlyphOutlineEm) / dash;
      if (!(dashes <= kSvgMaxDashes)) {
        error = kTooManyDashes;
        return;
      }
    }
    forEachChild(info, [&](ElementInfo& child) { walk(child, fontSize, scale, dash, nullptr, instanced, level + 1); });
    // A target already being instanced on the way here is a cycle, which
    // the renderer refuses.
    if (ElementInfo* target = info.useTarget; target && !target->visiting) {
      target->visiting = true;
      walk(*target, fontSize, scale, dash, &info, true, level + 1);
      target->visiting = false;
    }
  }
};

}  // namespace

std::expected<DrawnText, std::string> checkReferences(xmlNode* root, const DecodeLimits& limits) {
  ElementInfo* info = infoOf(root);
  if (info == nullptr) return DrawnText{};
  if (longestChain(*info, 1) > kSvgMaxDepth) return std::unexpected(kTooDeep);
  Instances instances{.limits = limits};
  instances.walk(*info, kSvgDefaultFontSize, 1, 0, nullptr, false, 1);
  if (!instances.error.empty()) return std::unexpected(std::move(instances.error));
  return DrawnText{std::isfinite(instances.largestText) ? instances.largestText : 0.0, instances.characters};
}

}  // namespace qor::gfx::svg_pass
