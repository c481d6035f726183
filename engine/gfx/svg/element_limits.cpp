// The limiting walk of the SVG pass: each element's attributes and style
// attribute, in document order, with the font size and viewport inherited
// from its parent.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/vec2.hpp>

#include "engine/gfx/pathops/contour_measure.h"
#include "engine/gfx/svg/budget_refusals.h"
#include "engine/gfx/svg/declarations.h"
#include "engine/gfx/svg/path.h"
#include "engine/gfx/svg/limits.h"
#include "engine/gfx/svg/sanitizer_pass.h"
#include "engine/gfx/svg/scan.h"

namespace qor::gfx::svg_pass {

namespace {

using std::string_view;

constexpr const char* kXlinkNamespace = "http://www.w3.org/1999/xlink";
constexpr const char* kXIncludeNamespace = "http://www.w3.org/2001/XInclude";

struct LimitContext {
  double fontSize = kSvgDefaultFontSize;
  double viewport = 100;
  // Within a text element, where character data is drawn, and the most
  // characters of a line of it (TextRun below).
  bool text = false;
  std::uint64_t textRun = 0;
};

// A glyph's advance, in em, as a bound (with the spacing apart).
constexpr double kGlyphAdvanceEm = 3;
// A bound on a glyph's outline, in em (as the reference check's).
constexpr double kGlyphReachEm = 16;

string_view namespaceOf(const xmlNode* node) {
  return node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
}

// The largest scale of a transform list (a bound: each function's largest
// stretch, multiplied), and a bound on how far it moves a point beyond
// that stretch; nothing for text that does not read.
struct TransformBounds {
  double scale = 1;
  double shift = 0;
};

std::optional<TransformBounds> transformBounds(string_view text) {
  TransformBounds out;
  string_view s = text;
  while (true) {
    while (!s.empty() && (isSvgSpace(s.front()) || s.front() == ',')) s.remove_prefix(1);
    if (s.empty()) return out;
    const std::size_t open = s.find('('), close = s.find(')');
    if (open == string_view::npos || close == string_view::npos || close < open) return std::nullopt;
    const string_view name = trimSvgSpace(s.substr(0, open));
    string_view arguments = s.substr(open + 1, close - open - 1);
    std::vector<double> a;
    while (auto v = takeSvgNumber<double>(arguments)) a.push_back(*v);
    while (!arguments.empty() && (isSvgSpace(arguments.front()) || arguments.front() == ',')) arguments.remove_prefix(1);
    if (!arguments.empty()) return std::nullopt;
    s.remove_prefix(close + 1);
    // The functions apply right to left: this one's move is stretched by
    // those before it.
    if (name == "matrix" && a.size() == 6) {
      out.shift += out.scale * (std::abs(a[4]) + std::abs(a[5]));
      out.scale *= std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3]);
    } else if (name == "scale" && (a.size() == 1 || a.size() == 2)) {
      out.scale *= std::max(std::abs(a[0]), std::abs(a.back()));
    } else if ((name == "skewX" || name == "skewY") && a.size() == 1) {
      out.scale *= 1 + std::abs(std::tan(a[0] * std::numbers::pi / 180));
    } else if (name == "translate" && (a.size() == 1 || a.size() == 2)) {
      out.shift += out.scale * (std::abs(a[0]) + (a.size() == 2 ? std::abs(a[1]) : 0));
    } else if (name == "rotate" && (a.size() == 1 || a.size() == 3)) {
      // About a centre: there and back.
      if (a.size() == 3) out.shift += out.scale * 2 * (std::abs(a[1]) + std::abs(a[2]));
    } else {
      return std::nullopt;
    }
    if (!std::isfinite(out.scale) || !std::isfinite(out.shift)) return std::nullopt;
  }
}

// Every url(...) in the value names a fragment of this document; their ids
// go into `ids`.
bool namesOnlyFragments(string_view value, std::vector<std::string>& ids) {
  std::size_t at = 0;
  while (true) {
    std::size_t open = string_view::npos;
    for (std::size_t i = at; i + 4 <= value.size(); ++i) {
      if (equalsIgnoringCase(value.substr(i, 4), "url(")) {
        open = i;
        break;
      }
    }
    if (open == string_view::npos) return true;
    const std::size_t close = value.find(')', open);
    if (close == string_view::npos) return false;
    string_view target = trimSvgSpace(value.substr(open + 4, close - open - 4));
    if (!target.empty() && (target.front() == '"' || target.front() == '\'')) {
      if (target.size() < 2 || target.back() != target.front()) return false;
      target = target.substr(1, target.size() - 2);
    }
    if (target.empty() || target.front() != '#' || target.find('\\') != string_view::npos) return false;
    ids.emplace_back(target.substr(1));
    at = close + 1;
  }
}

struct SvgAttribute {
  xmlAttr* attr;
  string_view name;
  std::string value;
};

std::vector<SvgAttribute> attributesOf(xmlNode* node) {
  std::vector<SvgAttribute> out;
  for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
    out.push_back({a, reinterpret_cast<const char*>(a->name), value ? reinterpret_cast<const char*>(value) : ""});
    xmlFree(value);
  }
  return out;
}

bool isHref(const SvgAttribute& a) {
  const bool noNamespace = a.attr->ns == nullptr;
  const bool xlink = a.attr->ns && a.attr->ns->href && string_view(reinterpret_cast<const char*>(a.attr->ns->href)) == kXlinkNamespace;
  return a.name == "href" && (noNamespace || xlink);
}

void addFontCandidate(FontSpec& font, const SvgLimitedValue& value, double parentSize) {
  font.given = true;
  if (!value.fontSize) {
    font.inherits = true;
  } else if (value.relative) {
    font.factor = std::max(font.factor, parentSize > 0 ? *value.fontSize / parentSize : 0.0);
  } else {
    font.absolute = std::max(font.absolute, *value.fontSize);
  }
}

// A dash array's period: 0 for "none", nothing for a value that inherits.
std::optional<double> dashPeriodOf(const SvgLimitedValue& value) {
  const string_view text = trimSvgSpace(value.text);
  if (text == "none") return 0.0;
  if (text == "inherit" || text.empty() || std::isalpha(static_cast<unsigned char>(text.front()))) return std::nullopt;
  return value.sum;
}

std::vector<double> numbersOf(string_view text) {
  std::vector<double> numbers;
  while (!text.empty()) {
    if (auto v = takeSvgNumber<double>(text)) {
      numbers.push_back(*v);
    } else if (!text.empty()) {
      text.remove_prefix(1);  // what reads as no number
    }
  }
  return numbers;
}

// Path data's length; where single precision cannot hold it, a bound from
// its numbers (no segment is longer than its control polygon, nor that than
// twice the sum of its coordinates' sizes).
double pathLength(string_view d) {
  const auto path = parseSvgPathData(d);
  double length = 0;
  if (path.hasValue()) {
    ContourMeasureIter contours(path.value(), false);
    while (auto contour = contours.next()) length += contour->length();
    return length;
  }
  for (double v : numbersOf(d)) length += 4 * std::abs(v);
  return length;
}

// Closed or not, the closing segment counts (a bound for both).
double polylineLength(string_view points) {
  const std::vector<double> v = numbersOf(points);
  const std::size_t pairs = v.size() / 2;
  double length = 0;
  for (std::size_t i = 1; i < pairs; ++i) length += std::hypot(v[2 * i] - v[2 * i - 2], v[2 * i + 1] - v[2 * i - 1]);
  if (pairs >= 2) length += std::hypot(v[0] - v[2 * pairs - 2], v[1] - v[2 * pairs - 1]);
  return length;
}

// How far from the origin path data reaches: its points, control points
// included (the conics of its arcs hold the renderer's curves); where
// single precision cannot hold it, or it does not read whole (the renderer
// draws what reads), the sum of its numbers' sizes, which no command goes
// beyond.
double pathReach(string_view d) {
  const auto path = parseSvgPathData(d);
  double reach = 0;
  if (!path.hasValue()) {
    for (double v : numbersOf(d)) reach += std::abs(v);
    return reach;
  }
  for (glm::vec2 p : path.value().points()) reach = std::max(reach, double(std::abs(p.x)) + std::abs(p.y));
  return reach;
}

double pointsReach(string_view points) {
  const std::vector<double> v = numbersOf(points);
  double reach = 0;
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) reach = std::max(reach, std::abs(v[i]) + std::abs(v[i + 1]));
  return reach;
}

std::size_t ownCharacters(const xmlNode* node) {
  std::size_t count = 0;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content) {
      count += std::string_view(reinterpret_cast<const char*>(child->content)).size();
    }
  }
  return count;
}

// The characters (not bytes) of an element's own character data.
std::uint64_t characterCount(const xmlNode* node) {
  std::uint64_t characters = 0;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if ((child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) || !child->content) continue;
    for (const char* c = reinterpret_cast<const char*>(child->content); *c != '\0'; ++c) {
      if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++characters;
    }
  }
  return characters;
}

bool placesAnew(const xmlNode* node) {
  return xmlHasNsProp(node, reinterpret_cast<const xmlChar*>("x"), nullptr) != nullptr ||
         xmlHasNsProp(node, reinterpret_cast<const xmlChar*>("y"), nullptr) != nullptr;
}

// The renderer lays out a text element's characters as one line that runs
// on through its child elements (each spans on where the one before ended,
// at a cost that grows with the line's length), to where a child placed
// anew by its own x or y starts another: the most characters of such a run
// within the elements walked, in document order, comments and processing
// instructions left out; `current` is the run that reaches the next.
struct TextRun {
  std::uint64_t current = 0;
  std::uint64_t longest = 0;

  void walk(const xmlNode* node) {
    if (placesAnew(node)) current = 0;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (child->type == XML_ELEMENT_NODE) {
        walk(child);
        continue;
      }
      if ((child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) || !child->content) continue;
      for (const char* c = reinterpret_cast<const char*>(child->content); *c != '\0'; ++c) {
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++current;
      }
      longest = std::max(longest, current);
    }
  }
};

struct ElementPass {
  PassState& state;
  xmlNode* node;
  ElementInfo& info;
  std::vector<SvgAttribute> attributes;
  std::vector<xmlAttr*> drop;
  std::optional<double> attributeDash, styleDash;
  // An SVG image's reach in its own sizes.
  double embeddedReach = 0;

  // A transform applied after those already met (the attribute's, then the
  // style's).
  void addTransform(const TransformBounds& bounds) {
    info.transformShift += info.transformScale * bounds.shift;
    info.transformScale *= bounds.scale;
  }

  void set(xmlAttr* attr, const std::string& value) {
    xmlSetNsProp(node, attr->ns, attr->name, reinterpret_cast<const xmlChar*>(value.c_str()));
  }

  // Font sizes first: the other lengths' em and ex refer to the result.
  double limitFontSizes(const LimitContext& parent, std::vector<SvgDeclaration>& style, bool& styleChanged) {
    const SvgLengthBase base{parent.fontSize, parent.viewport};
    for (const SvgAttribute& a : attributes) {
      if (a.attr->ns != nullptr || a.name != "font-size") continue;
      const auto limited = limitSvgValue(SvgLimit::FontSize, a.value, base);
      if (!limited) {
        drop.push_back(a.attr);
        continue;
      }
      if (limited->changed) set(a.attr, limited->text);
      addFontCandidate(info.font, *limited, parent.fontSize);
    }
    for (SvgDeclaration& d : style) {
      const auto limit = svgLimitOf(d.name);
      if (limit != SvgLimit::FontSize && limit != SvgLimit::FontShorthand) continue;
      const auto limited = d.value.find('\\') == std::string::npos ? limitSvgValue(*limit, d.value, base) : std::nullopt;
      if (!limited) {
        d.name.clear();
        styleChanged = true;
        continue;
      }
      styleChanged = styleChanged || limited->changed;
      d.value = limited->text;
      if (limit == SvgLimit::FontSize || limited->fontSize) addFontCandidate(info.font, *limited, parent.fontSize);
    }
    return info.font.resolve(parent.fontSize);
  }

  // Every other declaration: escaped names, references elsewhere and
  // values beyond their limits.
  void limitStyle(std::vector<SvgDeclaration>& style, const SvgLengthBase& base, bool& changed) {
    for (SvgDeclaration& d : style) {
      if (d.name.empty()) continue;
      const auto limit = svgLimitOf(d.name);
      if (limit == SvgLimit::FontSize || limit == SvgLimit::FontShorthand) continue;
      std::optional<SvgLimitedValue> limited;
      bool plain = d.name.find('\\') == std::string::npos && namesOnlyFragments(d.value, info.referenceIds);
      if (plain && limit) limited = d.value.find('\\') == std::string::npos ? limitSvgValue(*limit, d.value, base) : std::nullopt;
      if (d.name == "transform" && plain) {
        if (const auto bounds = transformBounds(d.value)) addTransform(*bounds);
        else plain = false;
      }
      if (!plain || (limit && !limited)) {
        d.name.clear();
        changed = true;
      } else if (limited && limited->changed) {
        d.value = limited->text;
        changed = true;
      }
      if (limited && d.name == "stroke-dasharray") styleDash = dashPeriodOf(*limited);
    }
  }

  void limitHref(const SvgAttribute& a) {
    const string_view value = trimSvgSpace(a.value);
    if (!value.empty() && value.front() == '#') {
      if (localName(node) == "use") {
        info.useId = std::string(value.substr(1));
      } else {
        info.referenceIds.emplace_back(value.substr(1));
      }
      return;
    }
    const string_view name = localName(node);
    if ((name == "image" || name == "feImage") && value.size() > 5 && equalsIgnoringCase(value.substr(0, 5), "data:")) {
      if (auto safe = limitEmbeddedImage(value, state)) {
        if (safe->href != a.value) set(a.attr, safe->href);
        state.embeddedElements += safe->elements;
        info.drawnCharacters += safe->textCharacters;
        embeddedReach = std::max(embeddedReach, safe->reachPerSize);
        return;
      }
    }
    drop.push_back(a.attr);
  }

  void limitAttribute(const SvgAttribute& a, const SvgLengthBase& base) {
    if (isHref(a)) return limitHref(a);
    if (a.attr->ns != nullptr || a.name == "style" || a.name == "font-size") return;
    if (!namesOnlyFragments(a.value, info.referenceIds)) return drop.push_back(a.attr);
    if (a.name == "transform") {
      if (const auto bounds = transformBounds(a.value)) addTransform(*bounds);
      else drop.push_back(a.attr);
      return;
    }
    // A pattern's transform places its content as an element's does (the
    // renderer ignores one that does not read).
    if (a.name == "patternTransform") {
      if (const auto bounds = transformBounds(a.value)) addTransform(*bounds);
      return;
    }
    const auto limit = svgLimitOf(a.name);
    if (!limit) return;
    const auto limited = limitSvgValue(*limit, a.value, base);
    if (!limited) return drop.push_back(a.attr);
    if (limited->changed) set(a.attr, limited->text);
    if (a.name == "stroke-dasharray") attributeDash = dashPeriodOf(*limited);
  }

  std::string valueOf(string_view name) const {
    for (const SvgAttribute& a : attributes) {
      if (a.attr->ns == nullptr && a.name == name) return a.value;
    }
    return {};
  }

  // A bound on the outline's length, for the dashes it may be cut into.
  double outline(string_view name, const SvgLengthBase& base) const {
    auto length = [&](string_view attribute) { return std::abs(lengthOf(attribute, base).value_or(0)); };
    if (name == "rect") return 2 * (length("width") + length("height"));
    if (name == "circle") return 2 * std::numbers::pi * length("r");
    if (name == "ellipse") return 2 * std::numbers::pi * std::max(length("rx"), length("ry"));
    if (name == "line") return length("x1") + length("y1") + length("x2") + length("y2");
    if (name == "polyline" || name == "polygon") return polylineLength(valueOf("points"));
    if (name == "path") return pathLength(valueOf("d"));
    return 0;
  }

  std::optional<double> lengthOf(string_view name, const SvgLengthBase& base) const {
    for (const SvgAttribute& a : attributes) {
      if (a.attr->ns != nullptr || a.name != name) continue;
      const auto limited = limitSvgValue(SvgLimit::Length, a.value, base);
      if (!limited) return std::nullopt;
      string_view s = limited->text;
      if (const auto v = takeSvgNumber<double>(s); v && trimSvgSpace(s).empty()) return *v;
      return std::nullopt;
    }
    return std::nullopt;
  }

  // The size a length attribute gives in user units (units and percentages
  // resolved); nothing when it is not given or does not read.
  std::optional<double> sizeOf(string_view name, const SvgLengthBase& base) const {
    for (const SvgAttribute& a : attributes) {
      if (a.attr->ns != nullptr || a.name != name) continue;
      const auto limited = limitSvgValue(SvgLimit::Length, a.value, base);
      const string_view text = trimSvgSpace(a.value);
      if (!limited || text.empty() || std::isalpha(static_cast<unsigned char>(text.front()))) return std::nullopt;
      return limited->largest;
    }
    return std::nullopt;
  }

  // The largest size among a length or list property's values, and their
  // sum, from the attribute and the style attribute (0 for what does not
  // read).
  SvgLimitedValue lengths(string_view name, const std::vector<SvgDeclaration>& style, const SvgLengthBase& base) const {
    SvgLimitedValue out;
    auto take = [&](const std::string& value) {
      if (auto limited = limitSvgValue(SvgLimit::LengthList, value, base)) {
        out.sum = std::max(out.sum, limited->sum);
        out.largest = std::max(out.largest, limited->largest);
      }
    };
    for (const SvgAttribute& a : attributes) {
      if (a.attr->ns == nullptr && a.name == name) take(a.value);
    }
    for (const SvgDeclaration& d : style) {
      if (d.name == name) take(d.value);
    }
    return out;
  }

  // A bound on how far its own geometry reaches from its user space's
  // origin (ElementInfo::reach).
  double ownReach(string_view name, const LimitContext& own, const std::vector<SvgDeclaration>& style,
                  const SvgLengthBase& base) const {
    auto largest = [&](string_view property) { return lengths(property, style, base).largest; };
    if (name == "path") return pathReach(valueOf("d"));
    if (name == "polyline" || name == "polygon") return pointsReach(valueOf("points"));
    if (name == "circle" || name == "ellipse") {
      return largest("cx") + largest("cy") + largest("r") + largest("rx") + largest("ry");
    }
    if (name == "line") return std::max(largest("x1") + largest("y1"), largest("x2") + largest("y2"));
    if (name == "marker") return largest("refX") + largest("refY") + largest("markerWidth") + largest("markerHeight");
    const double box = largest("x") + largest("y") + largest("width") + largest("height");
    if (info.text) {
      // Its glyphs run on from where it is placed for as long as its line.
      const double run = double(own.textRun);
      return box + lengths("dx", style, base).sum + lengths("dy", style, base).sum +
             own.fontSize * (kGlyphReachEm + kGlyphAdvanceEm * run) + state.largestSpacing * run;
    }
    return box + (largest("width") + largest("height")) * embeddedReach;
  }

  // What elements anywhere may inherit: strokes and spacing.
  void recordInherited(const std::vector<SvgDeclaration>& style, const SvgLengthBase& base) {
    state.widestStroke = std::max(state.widestStroke, lengths("stroke-width", style, base).largest);
    for (const char* spacing : {"letter-spacing", "word-spacing"}) {
      state.largestSpacing = std::max(state.largestSpacing, lengths(spacing, style, base).largest);
    }
    auto miter = [&](const std::string& value) {
      if (auto limited = limitSvgValue(SvgLimit::MiterLimit, value, base)) {
        state.largestMiterLimit = std::max(state.largestMiterLimit, limited->largest);
      }
    };
    for (const SvgAttribute& a : attributes) {
      if (a.attr->ns == nullptr && a.name == "stroke-miterlimit") miter(a.value);
    }
    for (const SvgDeclaration& d : style) {
      if (d.name == "stroke-miterlimit") miter(d.value);
    }
  }

  // Elements drawn by reference: how their content is placed.
  void recordUnits(string_view name) {
    auto is = [&](string_view attribute, string_view value) { return trimSvgSpace(valueOf(attribute)) == value; };
    if (name == "clipPath") info.boundingBoxUnits = is("clipPathUnits", "objectBoundingBox");
    if (name == "mask") info.boundingBoxUnits = is("maskContentUnits", "objectBoundingBox");
    // A pattern's viewBox maps to its tile, which is in the bounding box
    // unless it says otherwise.
    if (name == "pattern") {
      info.boundingBoxUnits = is("patternContentUnits", "objectBoundingBox") ||
                              (info.viewBoxWidth > 0 && !is("patternUnits", "userSpaceOnUse"));
    }
    if (name == "marker") info.marker = !is("markerUnits", "userSpaceOnUse");
  }

  // The viewport its children's percentages refer to.
  double viewportElement(const LimitContext& parent, const SvgLengthBase& base) {
    double viewport = parent.viewport;
    // A marker's viewport is 3 by 3 unless it says otherwise, a nested svg
    // element's as large as the one it is in (a symbol's is its <use>
    // element's).
    const string_view name = localName(node);
    const bool marker = name == "marker";
    const bool nested = name == "svg" && node->parent != nullptr && node->parent->type == XML_ELEMENT_NODE;
    const double otherwise = marker ? 3 : nested ? parent.viewport : 0;
    info.width = sizeOf(marker ? "markerWidth" : "width", base).value_or(otherwise);
    info.height = sizeOf(marker ? "markerHeight" : "height", base).value_or(otherwise);
    if (info.width > 0 || info.height > 0) viewport = std::max(info.width, info.height);
    for (const SvgAttribute& a : attributes) {
      if (a.attr->ns != nullptr || a.name != "viewBox") continue;
      string_view s = a.value;
      std::vector<double> box;
      while (auto v = takeSvgNumber<double>(s)) box.push_back(*v);
      if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
        info.viewBoxX = box[0];
        info.viewBoxY = box[1];
        info.viewBoxWidth = box[2];
        info.viewBoxHeight = box[3];
        viewport = std::max(box[2], box[3]);
      }
    }
    return viewport;
  }

  LimitContext run(const LimitContext& parent) {
    std::vector<SvgDeclaration> style;
    xmlAttr* styleAttr = nullptr;
    for (const SvgAttribute& a : attributes) {
      if (a.attr->ns == nullptr && a.name == "style") {
        styleAttr = a.attr;
        style = parseSvgDeclarations(a.value);
      }
    }
    bool styleChanged = false;
    LimitContext own{limitFontSizes(parent, style, styleChanged), parent.viewport};
    own.textRun = parent.textRun;
    const SvgLengthBase base{own.fontSize, parent.viewport};
    limitStyle(style, base, styleChanged);
    for (const SvgAttribute& a : attributes) limitAttribute(a, base);
    const string_view name = localName(node);
    // A <use> element sizes the symbol it instances (100 % unless it says).
    if (name == "use") {
      info.width = sizeOf("width", base).value_or(parent.viewport);
      info.height = sizeOf("height", base).value_or(parent.viewport);
    }
    info.viewport = name == "svg" || name == "symbol" || name == "marker" || name == "pattern";
    if (info.viewport) {
      const double viewport = viewportElement(parent, base);
      if (name == "svg" || name == "symbol") own.viewport = viewport;
    }
    info.text = name == "text" || name == "tspan" || name == "textPath" || name == "tref";
    own.text = parent.text || info.text;
    info.dashPeriod = styleDash ? styleDash : attributeDash;
    info.outline = outline(name, base);
    if (info.text) info.characters = ownCharacters(node);
    if (own.text) info.drawnCharacters += characterCount(node);
    // The runs of a text element are those of its whole line.
    if (info.text && !parent.text && state.refusal.empty()) {
      TextRun runs;
      runs.walk(node);
      if (runs.longest > state.limits.maxSvgTextRun) state.refusal = runTooLong(state.limits.maxSvgTextRun);
      own.textRun = runs.longest;
    }
    recordInherited(style, base);
    recordUnits(name);
    info.reach = ownReach(name, own, style, base);
    if (styleAttr && styleChanged) {
      std::erase_if(style, [](const SvgDeclaration& d) { return d.name.empty(); });
      set(styleAttr, writeSvgDeclarations(style));
    }
    for (xmlAttr* attr : drop) xmlRemoveProp(attr);
    return own;
  }
};

void limitElement(xmlNode* node, const LimitContext& parent, PassState& state) {
  if (!state.refusal.empty()) return;
  if (state.elementCount() >= state.limits.maxSvgElements) {
    state.refusal = tooManyElements(state.limits.maxSvgElements);
    return;
  }
  const string_view name = localName(node);
  // Style sheets: the class rules of the first are inlined by now, and the
  // renderer gets no other.
  if (name == "style" || namespaceOf(node) == kXIncludeNamespace) {
    state.removals.push_back(node);
    return;
  }
  ElementInfo& info = state.elements.emplace_back();
  info.node = node;
  node->_private = &info;
  ElementPass pass{state, node, info, attributesOf(node), {}};
  for (const SvgAttribute& a : pass.attributes) {
    if (a.attr->ns == nullptr && a.name == "id") state.ids.emplace(a.value, &info);
  }
  const LimitContext own = pass.run(parent);
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) {
      limitElement(child, own, state);
    } else if (child->type == XML_PI_NODE && localName(child) == "xml-stylesheet") {
      state.removals.push_back(child);
    }
  }
}

}  // namespace

void limitTree(xmlNode* root, PassState& state) {
  limitElement(root, LimitContext{}, state);
  if (!state.elements.empty()) state.elements.front().root = true;
  for (ElementInfo& info : state.elements) {
    for (const std::string& id : info.referenceIds) {
      if (auto it = state.ids.find(id); it != state.ids.end()) info.references.push_back(it->second);
    }
    if (auto it = state.ids.find(info.useId); !info.useId.empty() && it != state.ids.end()) info.useTarget = it->second;
  }
}

}  // namespace qor::gfx::svg_pass
