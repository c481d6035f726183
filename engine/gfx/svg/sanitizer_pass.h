// The parts of the SVG pass (sanitizer.h) and what they share: the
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

#include "engine/gfx/svg/sanitizer.h"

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
  // The largest scale of its transform attribute, and a bound on how far
  // it moves the origin.
  double transformScale = 1;
  double transformShift = 0;
  // A bound on how far from its user space's origin its own geometry
  // reaches (lengths, path and polygon points, text positions and glyphs,
  // the viewport of an svg element within its parent); its children and
  // references apart.
  double reach = 0;
  // Elements that others draw by reference: content in the bounding box
  // of the element that refers to it (clip paths, masks, patterns), and
  // markers, which stroke widths scale.
  bool boundingBoxUnits = false;
  bool marker = false;
  // svg, symbol, marker and pattern elements: the viewBox's origin; all
  // four draw their content in a viewport of their own.
  double viewBoxX = 0, viewBoxY = 0;
  bool viewport = false;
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
  // The characters of text it draws itself: those of its own text within a
  // text element, those an SVG image it embeds draws.
  std::uint64_t drawnCharacters = 0;
  // The fragments it names: url(#...) values and href="#..." (a <use>
  // element's own target apart).
  std::vector<std::string> referenceIds;
  std::string useId;
  std::vector<ElementInfo*> references;
  ElementInfo* useTarget = nullptr;
  // The reference check's marks.
  int depth = -1;
  bool visiting = false;
  // The geometry reach's: how far its content reaches within its own
  // user space, once known (-1 before).
  double contentReach = -1;
  bool reaching = false;
};

struct PassState {
  std::deque<ElementInfo> elements;  // stable addresses; each node's _private
  std::unordered_map<std::string, ElementInfo*> ids;
  std::vector<xmlNode*> removals;
  // Nesting of embedded SVG images being passed.
  int embeddedDepth = 0;
  // The budget (its SVG members), and the elements of the SVG images
  // embedded so far.
  DecodeLimits limits;
  std::uint64_t embeddedElements = 0;
  // Why the document is refused, once the walk finds it beyond the budget.
  std::string refusal;
  // The widest stroke, the largest miter limit and the largest letter and
  // word spacing of the document: elements inherit them from anywhere.
  double widestStroke = 0;
  double largestMiterLimit = 0;
  double largestSpacing = 0;
  std::uint64_t elementCount() const { return elements.size() + embeddedElements; }
};

// The largest scale of the viewBox of a nested svg, symbol, marker or
// pattern element (the <use> element `use` instancing it may size it); 1
// for the root and for elements without one.
inline double viewBoxScale(const ElementInfo& info, const ElementInfo* use) {
  if (info.root || !(info.viewBoxWidth > 0 && info.viewBoxHeight > 0)) return 1;
  const double width = use && use->width > 0 ? use->width : info.width > 0 ? info.width : info.viewBoxWidth;
  const double height = use && use->height > 0 ? use->height : info.height > 0 ? info.height : info.viewBoxHeight;
  return std::max(width / info.viewBoxWidth, height / info.viewBoxHeight);
}

// What the reference check finds: the largest text size and the characters
// of text drawn.
struct DrawnText {
  double largestSize = 0;
  std::uint64_t characters = 0;
};

// An embedded SVG image made safe, with what it holds.
struct EmbeddedImage {
  std::string href;
  std::uint64_t elements = 0;
  std::uint64_t textCharacters = 0;
  // How far an SVG image's geometry reaches, in its own sizes.
  double reachPerSize = 0;
};

inline ElementInfo* infoOf(xmlNode* node) { return static_cast<ElementInfo*>(node->_private); }

// The element's name without its prefix.
inline std::string_view localName(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Walks the tree from the root: limits every value, drops what may not
// reach the renderer (into state.removals) and records each element's facts.
// It stops at the first element beyond the budget, with state.refusal set.
void limitTree(xmlNode* root, PassState& state);

// Follows children, references and <use> instances from the root. The
// document's largest text size and the characters of text it draws, or an
// error text for a refused document.
std::expected<DrawnText, std::string> checkReferences(xmlNode* root, const DecodeLimits& limits);

// A bound on how far from the root's origin, in its user units, the
// geometry drawn from the root reaches: through the transforms, nested
// viewports, <use> instances and references (clip paths, masks, markers,
// patterns) on the way to each element. Infinite when it does not hold in a
// double.
double geometryReach(ElementInfo& root, const PassState& state);

// An image href ("data:...") of a document being passed made safe for the
// renderer, or nothing when it must go (see sanitizer.h).
std::optional<EmbeddedImage> limitEmbeddedImage(std::string_view href, const PassState& state);

// The layer plan of the document (layer_plan.h), the tree changed to
// follow it: nothing, and the tree as it was, where no element of it gains
// a layer of its own.
std::vector<SvgLayerStep> planSvgLayers(xmlNode* root, const PassState& state);

// The pass at a nesting depth of embedded documents.
std::expected<SanitizedSvg, std::string> sanitizeSvgAt(std::string_view text, int embeddedDepth,
                                                       const DecodeLimits& limits);

}  // namespace qor::gfx::svg_pass
