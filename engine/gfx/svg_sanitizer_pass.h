// The parts of the SVG pass (svg_sanitizer.h) and what they share: the
// facts the limiting walk gathers about each element, which the reference
// check then follows through <use> and url(#...).
#pragma once

#include <libxml/tree.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/gfx/svg_sanitizer.h"

namespace qor::gfx::svg_pass {

// An element's font size as a bound: the largest of the absolute sizes it
// gives, its relative factors times the parent's size, and the parent's
// size when a value inherits.
struct FontSpec {
  double absolute = 0;
  double factor = 0;
  bool inherits = false;
  bool given = false;
  double resolve(double parent) const {
    if (!given) return parent;
    double size = std::max(absolute, factor * parent);
    return inherits ? std::max(size, parent) : size;
  }
};

struct ElementInfo {
  xmlNode* node = nullptr;
  FontSpec font;
  // The largest scale of its transform attribute.
  double transformScale = 1;
  // svg and symbol elements: the viewBox's size (0 without one) and the
  // element's own width and height in user units (0 when not given).
  double viewBoxWidth = 0, viewBoxHeight = 0;
  double width = 0, height = 0;
  bool text = false;
  bool root = false;
  // The sum of its stroke-dasharray in user units: 0 for "none", nothing
  // when it inherits.
  std::optional<double> dashPeriod;
  // A bound on the length of its outline in user units (shapes), and the
  // characters of its own text.
  double outline = 0;
  std::size_t characters = 0;
  // The fragments it names: url(#...) values and href="#..." (a <use>
  // element's own target apart).
  std::vector<std::string> referenceIds;
  std::string useId;
  std::vector<ElementInfo*> references;
  ElementInfo* useTarget = nullptr;
  // The reference check's marks.
  int depth = -1;
  bool visiting = false;
};

struct PassState {
  std::deque<ElementInfo> elements;  // stable addresses; each node's _private
  std::unordered_map<std::string, ElementInfo*> ids;
  std::vector<xmlNode*> removals;
  // Nesting of embedded SVG images being passed.
  int embeddedDepth = 0;
};

inline ElementInfo* infoOf(xmlNode* node) { return static_cast<ElementInfo*>(node->_private); }

// The element's name without its prefix.
inline std::string_view localName(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Walks the tree from the root: limits every value, drops what may not
// reach the renderer (into state.removals) and records each element's facts.
void limitTree(xmlNode* root, PassState& state);

// Follows children, references and <use> instances from the root. The
// document's largest text size, or an error text for a refused document.
std::expected<double, std::string> checkReferences(xmlNode* root);

// An image href ("data:...") made safe for the renderer, or nothing when it
// must go (see svg_sanitizer.h).
std::optional<std::string> limitEmbeddedImage(std::string_view href, int embeddedDepth);

// The pass at a nesting depth of embedded documents.
std::expected<SanitizedSvg, std::string> sanitizeSvgAt(std::string_view text, int embeddedDepth);

}  // namespace qor::gfx::svg_pass
