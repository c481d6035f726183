/*
 * Turns the basic shapes of an SVG document into a flat list of paths, each with its matrix and
 * its fill and stroke paints, and draws that list on a canvas. SvgShapes::parse inlines the style
 * sheets, reads the XML, works out the root matrix from the viewBox and hands the root to Walker.
 * Walker goes down through groups with a matrix and a Style, each element working on its own copy,
 * so siblings do not affect one another. A property or shape that does not read is passed over
 * without failing the document. The list keeps document order, which is also the painting order.
 */
#include "engine/gfx/svg/shapes.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/svg/path.h"
#include "engine/gfx/svg/scan.h"
#include "engine/gfx/svg/style_inliner.h"

namespace qor::gfx {

namespace {

using std::string_view;

// ---- small scanners ----

std::optional<float> takeNumber(string_view& s) { return takeSvgNumber<float>(s); }

// Stops at the first thing that is not a number and keeps what came before: "1 2 x 3" gives 1 and
// 2. Callers check the count to tell whether the list is usable.
std::vector<float> numberList(string_view s) {
  std::vector<float> values;
  while (auto v = takeNumber(s)) values.push_back(*v);
  return values;
}

// A length in pixels: a number with an optional absolute unit; a
// percentage of `percentBase`. Nothing for anything else (em, ex, junk).
std::optional<float> parseLength(string_view text, float percentBase) {
  string_view s = trimSvgSpace(text);
  const auto value = takeNumber(s);
  // The number reader takes an "e" as an exponent only when digits follow, so "2em" reads as 2
  // with "em" left over, which matches no unit below and gives nothing.
  if (!value) return std::nullopt;
  s = trimSvgSpace(s);
  if (s.empty() || s == "px") return *value;
  // "50%" with a base of 200 gives 100.
  if (s == "%") return *value * percentBase / 100.0f;
  if (s == "in") return *value * 96.0f;
  if (s == "cm") return *value * 96.0f * 0.39370078f;
  if (s == "mm") return *value * 96.0f * 0.039370079f;
  if (s == "pt") return *value * 96.0f * 0.013836617f;
  if (s == "pc") return *value * 96.0f * 0.16603941f;
  return std::nullopt;
}

// ---- colours ----

struct ColorValue {
  // Current stays unresolved until makePaint, so it takes the color in force on the element being
  // painted, whatever order the properties were read in.
  enum Kind { None, Rgb, Current } kind = Rgb;
  ColorARGB argb = 0xff000000;
};

// Names are matched without regard to case. "transparent" is a colour of alpha 0 and still yields
// a paint, unlike "none", which yields no paint at all.
constexpr std::pair<string_view, ColorARGB> kNamedColors[] = {
    {"black", 0xff000000}, {"white", 0xffffffff},   {"red", 0xffff0000},     {"green", 0xff008000},
    {"blue", 0xff0000ff},  {"yellow", 0xffffff00},  {"cyan", 0xff00ffff},    {"aqua", 0xff00ffff},
    {"magenta", 0xffff00ff}, {"fuchsia", 0xffff00ff}, {"gray", 0xff808080},  {"grey", 0xff808080},
    {"silver", 0xffc0c0c0}, {"maroon", 0xff800000}, {"olive", 0xff808000},   {"lime", 0xff00ff00},
    {"teal", 0xff008080},  {"navy", 0xff000080},    {"purple", 0xff800080},  {"orange", 0xffffa500},
    {"transparent", 0x00000000},
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(c));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Nothing for a value that is not a colour (the property then keeps its
// inherited value).
std::optional<ColorValue> parseColor(string_view text) {
  const string_view s = trimSvgSpace(text);
  if (s.empty()) return std::nullopt;
  if (s == "none") return ColorValue{ColorValue::None};
  if (s == "currentColor") return ColorValue{ColorValue::Current};
  if (s.starts_with("url(")) return ColorValue{};  // a paint server: drawn as black
  if (s.front() == '#') {
    const string_view hex = s.substr(1);
    std::vector<int> digits;
    for (char c : hex) {
      const int d = hexDigit(c);
      if (d < 0) return std::nullopt;
      digits.push_back(d);
    }
    // A short digit stands for itself doubled, and 17 times a digit does that: "8" becomes 0x88,
    // or 136, and "f" becomes 255. Digit counts other than three and six are refused below.
    if (digits.size() == 3) {
      return ColorValue{ColorValue::Rgb, colorARGB(255, digits[0] * 17, digits[1] * 17, digits[2] * 17)};
    }
    if (digits.size() == 6) {
      return ColorValue{ColorValue::Rgb, colorARGB(255, digits[0] * 16 + digits[1], digits[2] * 16 + digits[3],
                                                   digits[4] * 16 + digits[5])};
    }
    return std::nullopt;
  }
  if (s.starts_with("rgb(") || s.starts_with("rgba(")) {
    const std::size_t open = s.find('('), close = s.find(')');
    if (close == string_view::npos) return std::nullopt;
    string_view inside = s.substr(open + 1, close - open - 1);
    unsigned channels[3] = {0, 0, 0};
    for (unsigned& channel : channels) {
      const auto v = takeNumber(inside);
      if (!v) return std::nullopt;
      float value = *v;
      // The reader leaves the percent sign in place, so it is taken off here; otherwise the next
      // channel would start at "%" and fail. "50%" becomes 127.5 and rounds to 128.
      if (!inside.empty() && inside.front() == '%') {
        value = value * 255.0f / 100.0f;
        inside.remove_prefix(1);
      }
      channel = unsigned(std::lround(std::clamp(value, 0.0f, 255.0f)));
    }
    unsigned alpha = 255;
    // Alpha is optional in both spellings: without a fourth number the colour stays opaque, and
    // 0.5 gives 128.
    if (const auto a = takeNumber(inside)) alpha = unsigned(std::lround(std::clamp(*a, 0.0f, 1.0f) * 255.0f));
    return ColorValue{ColorValue::Rgb, colorARGB(alpha, channels[0], channels[1], channels[2])};
  }
  for (const auto& [name, argb] : kNamedColors) {
    if (equalsIgnoringCase(s, name)) return ColorValue{ColorValue::Rgb, argb};
  }
  return std::nullopt;
}

// ---- style ----

// The inherited presentation state. `opacity` is the product of the
// element's and its groups' opacities (folded into the paints' alpha).
struct Style {
  // These defaults are what the root element starts from: black fill, no stroke, a stroke width of
  // 1. An element that sets nothing, in a document that sets nothing, is therefore filled black.
  ColorValue fill{};
  ColorValue stroke{ColorValue::None};
  ColorARGB color = 0xff000000;
  float fillOpacity = 1, strokeOpacity = 1, opacity = 1;
  float strokeWidth = 1;
  float miterLimit = 4;
  FillRule fillRule = FillRule::Winding;
  StrokeCap cap = StrokeCap::Butt;
  StrokeJoin join = StrokeJoin::Miter;
  bool visible = true;
  // Not inherited: display:none hides the element and its subtree.
  bool displayed = true;
};

// Reads a fraction or a percentage and clamps it to 0 to 1: "50%" gives 0.5 and "1.5" gives 1.
// Text that does not start with a number gives `fallback`.
float unitFraction(string_view value, float fallback) {
  string_view s = value;
  const auto v = takeNumber(s);
  if (!v) return fallback;
  float f = *v;
  if (trimSvgSpace(s) == "%") f /= 100.0f;
  return std::clamp(f, 0.0f, 1.0f);
}

// Sets one property, from either a presentation attribute or a style declaration. The style
// already holds the inherited values, so an unreadable colour, number or length simply leaves the
// old one standing, and unknown names are ignored.
void applyProperty(Style& style, string_view name, string_view rawValue) {
  const string_view value = trimSvgSpace(rawValue);
  if (value == "inherit") return;
  if (name == "fill") {
    if (auto c = parseColor(value)) style.fill = *c;
  } else if (name == "stroke") {
    if (auto c = parseColor(value)) style.stroke = *c;
  } else if (name == "color") {
    // Only a real colour is stored, since `color` is what "currentColor" resolves to and must not
    // itself be "none" or "currentColor".
    if (auto c = parseColor(value); c && c->kind == ColorValue::Rgb) style.color = c->argb;
  } else if (name == "fill-opacity") {
    style.fillOpacity = unitFraction(value, style.fillOpacity);
  } else if (name == "stroke-opacity") {
    style.strokeOpacity = unitFraction(value, style.strokeOpacity);
  } else if (name == "opacity") {
    // Multiplied, not replaced, because the style already carries the product of the groups above:
    // a group at 0.5 holding a shape at 0.5 gives 0.25. The fallback of 1 leaves that product
    // unchanged.
    style.opacity *= unitFraction(value, 1.0f);
  } else if (name == "stroke-width") {
    if (auto w = parseLength(value, 0.0f); w && *w >= 0) style.strokeWidth = *w;
  } else if (name == "stroke-miterlimit") {
    string_view s = value;
    if (auto m = takeNumber(s); m && *m >= 1) style.miterLimit = *m;
  } else if (name == "fill-rule") {
    if (value == "evenodd") style.fillRule = FillRule::EvenOdd;
    if (value == "nonzero") style.fillRule = FillRule::Winding;
  } else if (name == "stroke-linecap") {
    if (value == "butt") style.cap = StrokeCap::Butt;
    if (value == "round") style.cap = StrokeCap::Round;
    if (value == "square") style.cap = StrokeCap::Square;
  } else if (name == "stroke-linejoin") {
    if (value == "miter") style.join = StrokeJoin::Miter;
    if (value == "round") style.join = StrokeJoin::Round;
    if (value == "bevel") style.join = StrokeJoin::Bevel;
  } else if (name == "display") {
    if (value == "none") style.displayed = false;
  } else if (name == "visibility") {
    style.visible = value == "visible";
  }
}

// "name: value; name: value"
void applyStyleAttribute(Style& style, string_view text) {
  while (!text.empty()) {
    // find answers npos when no semicolon is left, and the minimum turns that into the end of the
    // text, so the last declaration needs no semicolon. The removal at the bottom is capped in the
    // same way, as remove_prefix must not go past the end.
    const std::size_t end = std::min(text.find(';'), text.size());
    const string_view declaration = text.substr(0, end);
    const std::size_t colon = declaration.find(':');
    if (colon != string_view::npos) {
      applyProperty(style, trimSvgSpace(declaration.substr(0, colon)), declaration.substr(colon + 1));
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// ---- transforms ----

// The product of the transform list; the identity for a list that does not
// parse (as renderers ignore a broken transform attribute).
Matrix parseTransform(string_view text) {
  Matrix result;
  string_view s = text;
  while (true) {
    while (!s.empty() && (isSvgSpace(s.front()) || s.front() == ',')) s.remove_prefix(1);
    if (s.empty()) return result;
    const std::size_t open = s.find('(');
    const std::size_t close = s.find(')');
    // The order check also keeps close - open - 1 from wrapping below zero when a stray ")" comes
    // first.
    if (open == string_view::npos || close == string_view::npos || close < open) return Matrix();
    const string_view name = trimSvgSpace(s.substr(0, open));
    const std::vector<float> a = numberList(s.substr(open + 1, close - open - 1));
    s.remove_prefix(close + 1);
    Matrix m;
    if (name == "matrix" && a.size() == 6) {
      // SVG lists a matrix column by column, while makeAll takes it row by row, hence the shuffled
      // indices: "matrix(1 0 0 1 10 20)" becomes the rows 1 0 10 and 0 1 20, a move by (10, 20).
      m = Matrix::makeAll(a[0], a[2], a[4], a[1], a[3], a[5]);
    } else if (name == "translate" && (a.size() == 1 || a.size() == 2)) {
      m = Matrix::translate(a[0], a.size() == 2 ? a[1] : 0.0f);
    } else if (name == "scale" && (a.size() == 1 || a.size() == 2)) {
      m = Matrix::scale(a[0], a.size() == 2 ? a[1] : a[0]);
    } else if (name == "rotate" && (a.size() == 1 || a.size() == 3)) {
      m = Matrix::rotate(a[0]);
      // The rightmost factor acts first: the centre is moved to the origin, the turn is made
      // there, and the centre is moved back.
      if (a.size() == 3) m = Matrix::translate(a[1], a[2]) * m * Matrix::translate(-a[1], -a[2]);
    } else if (name == "skewX" && a.size() == 1) {
      m = Matrix::makeAll(1, std::tan(a[0] * std::numbers::pi_v<float> / 180.0f), 0, 0, 1, 0);
    } else if (name == "skewY" && a.size() == 1) {
      m = Matrix::makeAll(1, 0, 0, std::tan(a[0] * std::numbers::pi_v<float> / 180.0f), 1, 0);
    } else {
      // An unknown name or a wrong number of arguments discards the functions already multiplied
      // in as well.
      return Matrix();
    }
    // Multiplying on the right makes the last function of the list act first: "translate(10)
    // scale(2)" takes x = 3 to 6 and then to 16.
    result = result * m;
  }
}

// ---- the element walk ----

std::optional<string_view> attribute(xmlNode* node, const char* name, std::string& storage) {
  // libxml2 returns an allocated copy, which is moved into `storage` and freed. The view returned
  // points into `storage`, so it must be used before that string is reused or goes out of scope. A
  // missing attribute gives nothing, an empty one an empty view.
  xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::nullopt;
  storage.assign(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return string_view(storage);
}

// A missing attribute and one that does not read, such as "2em", both give `fallback`.
float numberAttribute(xmlNode* node, const char* name, float percentBase, float fallback = 0.0f) {
  std::string storage;
  const auto text = attribute(node, name, storage);
  if (!text) return fallback;
  return parseLength(*text, percentBase).value_or(fallback);
}

string_view nameOf(xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

constexpr const char* kPresentationAttributes[] = {
    "fill",           "stroke",          "color",           "fill-opacity", "stroke-opacity",
    "opacity",        "stroke-width",    "stroke-miterlimit", "fill-rule",  "stroke-linecap",
    "stroke-linejoin", "display",        "visibility",
};

// Starts from the parent's style and lays the element's own properties over it. The style
// attribute is applied last because its declarations take precedence over presentation attributes.
Style styleOf(xmlNode* node, const Style& parent) {
  Style style = parent;
  style.displayed = true;
  std::string storage;
  for (const char* name : kPresentationAttributes) {
    if (auto value = attribute(node, name, storage)) applyProperty(style, name, *value);
  }
  if (auto value = attribute(node, "style", storage)) applyStyleAttribute(style, *value);
  return style;
}

// Builds the outline in the element's own coordinates, before any transform. Nothing is returned
// for names that are not shapes, for missing or unreadable path data and for sizes that enclose no
// area; the walk then skips the element.
std::optional<Path> shapePath(xmlNode* node, float viewportWidth, float viewportHeight) {
  const string_view name = nameOf(node);
  // Percentages of a circle's radius refer to this normalised diagonal: for a 300 by 400 viewport
  // it is about 353.6, so a radius of "10%" is about 35.4.
  const float diagonal = std::sqrt((viewportWidth * viewportWidth + viewportHeight * viewportHeight) / 2.0f);
  Path path;
  if (name == "path") {
    std::string storage;
    const auto d = attribute(node, "d", storage);
    if (!d) return std::nullopt;
    auto parsed = parseSvgPathData(*d);
    if (!parsed.hasValue()) return std::nullopt;
    return std::move(parsed.value());
  }
  if (name == "rect") {
    const float x = numberAttribute(node, "x", viewportWidth), y = numberAttribute(node, "y", viewportHeight);
    const float w = numberAttribute(node, "width", viewportWidth), h = numberAttribute(node, "height", viewportHeight);
    // Besides refusing empty rectangles, this guarantees that the upper bounds of the clamps below
    // are not under zero, which std::clamp requires. Written as a negation, it refuses NaN too.
    if (!(w > 0 && h > 0)) return std::nullopt;
    // The fallback of -1 marks a radius as not given, and it then copies the other one: rx = 5
    // alone gives 5 and 5. With neither given both stay -1, are clamped to 0, and a plain
    // rectangle results.
    float rx = numberAttribute(node, "rx", viewportWidth, -1), ry = numberAttribute(node, "ry", viewportHeight, -1);
    if (rx < 0) rx = ry;
    if (ry < 0) ry = rx;
    // A radius is at most half its side: width 10 with rx = 20 gives 5.
    rx = std::clamp(rx, 0.0f, w / 2);
    ry = std::clamp(ry, 0.0f, h / 2);
    if (rx > 0 && ry > 0) {
      path.addRoundRect(Rect{x, y, x + w, y + h}, rx, ry);
    } else {
      path.addRect(Rect{x, y, x + w, y + h});
    }
    return path;
  }
  if (name == "circle" || name == "ellipse") {
    const float cx = numberAttribute(node, "cx", viewportWidth), cy = numberAttribute(node, "cy", viewportHeight);
    float rx = 0, ry = 0;
    if (name == "circle") {
      rx = ry = numberAttribute(node, "r", diagonal);
    } else {
      rx = numberAttribute(node, "rx", viewportWidth);
      ry = numberAttribute(node, "ry", viewportHeight);
    }
    if (!(rx > 0 && ry > 0)) return std::nullopt;
    path.addOval(Rect{cx - rx, cy - ry, cx + rx, cy + ry});
    return path;
  }
  if (name == "line") {
    path.moveTo({numberAttribute(node, "x1", viewportWidth), numberAttribute(node, "y1", viewportHeight)});
    path.lineTo({numberAttribute(node, "x2", viewportWidth), numberAttribute(node, "y2", viewportHeight)});
    return path;
  }
  if (name == "polyline" || name == "polygon") {
    std::string storage;
    const auto points = attribute(node, "points", storage);
    if (!points) return std::nullopt;
    const std::vector<float> v = numberList(*points);
    // Two points are the least that make a line. The loop below takes whole pairs, so an odd
    // number at the end is dropped.
    if (v.size() < 4) return std::nullopt;
    path.moveTo({v[0], v[1]});
    for (std::size_t i = 2; i + 1 < v.size(); i += 2) path.lineTo({v[i], v[i + 1]});
    if (name == "polygon") path.close();
    return path;
  }
  return std::nullopt;
}

// Gives no paint for "none", so the caller leaves that fill or stroke out. Otherwise `alpha`, the
// product of the opacities, scales the colour's own alpha.
std::optional<Paint> makePaint(const ColorValue& color, ColorARGB current, float alpha, Paint::Style kind) {
  if (color.kind == ColorValue::None) return std::nullopt;
  const ColorARGB argb = color.kind == ColorValue::Current ? current : color.argb;
  Paint paint;
  paint.setAntiAlias(true);
  paint.setStyle(kind);
  Color4f c = Color4f::fromARGB(argb);
  c.a *= std::clamp(alpha, 0.0f, 1.0f);
  paint.setColor(c);
  return paint;
}

// Appends shapes to `out`, a list the caller owns and which must outlive the walk. The viewport
// sizes serve only as the base of percentages and stay the same for the whole document.
struct Walker {
  std::vector<SvgShapes::Shape>& out;
  float viewportWidth;
  float viewportHeight;

  void walk(xmlNode* parent, const Matrix& matrix, const Style& inherited) {
    for (xmlNode* node = parent->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      const string_view name = nameOf(node);
      const Style style = styleOf(node, inherited);
      // Tested before descending, so a hidden group takes its whole subtree with it. Visibility is
      // tested only after the group case, because a child of an invisible group may make itself
      // visible again.
      if (!style.displayed) continue;
      std::string storage;
      Matrix local = matrix;
      // The element's transform goes on the right, so it acts on the points before those of its
      // ancestors.
      if (auto t = attribute(node, "transform", storage)) local = matrix * parseTransform(*t);
      // Only these two are entered. Other containers fall through to shapePath, which knows no
      // such shape, so their children are not drawn.
      if (name == "g" || name == "a") {
        walk(node, local, style);
        continue;
      }
      if (!style.visible) continue;
      auto path = shapePath(node, viewportWidth, viewportHeight);
      if (!path) continue;
      SvgShapes::Shape shape;
      // The path data carries no fill rule, so it is set from the style, before the path is moved
      // into the shape.
      path->setFillRule(style.fillRule);
      shape.path = std::move(*path);
      shape.matrix = local;
      shape.fill = makePaint(style.fill, style.color, style.fillOpacity * style.opacity, Paint::Style::Fill);
      if (style.strokeWidth > 0) {
        shape.stroke = makePaint(style.stroke, style.color, style.strokeOpacity * style.opacity, Paint::Style::Stroke);
        if (shape.stroke) {
          shape.stroke->setStrokeWidth(style.strokeWidth);
          shape.stroke->setStrokeCap(style.cap);
          shape.stroke->setStrokeJoin(style.join);
          shape.stroke->setStrokeMiter(style.miterLimit);
        }
      }
      if (shape.fill || shape.stroke) out.push_back(std::move(shape));
    }
  }
};

struct DocumentDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

std::expected<SvgShapes, std::string> SvgShapes::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > std::size_t(INT32_MAX)) return std::unexpected("Failed to parse SVG.");
  // A static local is initialised exactly once, even when several threads arrive here together.
  static const bool initialised = (xmlInitParser(), true);
  (void)initialised;
  const std::string text = inlineSvgStyles(string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // No network, no entity expansion, no DTD loading; the reader's own
  // nesting limit applies.
  std::unique_ptr<xmlDoc, DocumentDeleter> doc(
      xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) return std::unexpected("Failed to parse SVG.");
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || nameOf(root) != "svg") return std::unexpected("Failed to parse SVG.");

  std::string storage;
  std::vector<float> viewBox;
  if (auto v = attribute(root, "viewBox", storage)) viewBox = numberList(*v);
  // The positive sizes matter because the scales below divide by them; a viewBox that falls short
  // is treated as absent.
  const bool hasViewBox = viewBox.size() == 4 && viewBox[2] > 0 && viewBox[3] > 0;
  const float vbWidth = hasViewBox ? viewBox[2] : 0.0f;
  const float vbHeight = hasViewBox ? viewBox[3] : 0.0f;
  // The viewBox size is both the percentage base and the fallback: with a viewBox 24 wide, a width
  // of "100%" or none at all gives 24.
  const float width = numberAttribute(root, "width", vbWidth, vbWidth);
  const float height = numberAttribute(root, "height", vbHeight, vbHeight);

  Matrix rootMatrix;
  if (hasViewBox && width > 0 && height > 0) {
    std::string aspect;
    const bool stretch = attribute(root, "preserveAspectRatio", aspect) && trimSvgSpace(aspect) == "none";
    float sx = width / vbWidth, sy = height / vbHeight;
    float tx = 0, ty = 0;
    if (!stretch) {
      // One scale for both axes keeps the proportions, and the smaller one makes the whole viewBox
      // fit, with the spare room split evenly. A 100 by 50 viewBox in 200 by 200 has scales 2 and
      // 4, takes 2, and is moved down by 50.
      sx = sy = std::min(sx, sy);
      tx = (width - vbWidth * sx) / 2.0f;
      ty = (height - vbHeight * sy) / 2.0f;
    }
    // Read from the right: the viewBox's corner goes to the origin, then the scale applies, then
    // the centring, whose offsets are already in output units.
    rootMatrix = Matrix::translate(tx, ty) * Matrix::scale(sx, sy) * Matrix::translate(-viewBox[0], -viewBox[1]);
  }

  SvgShapes result;
  const Style rootStyle = styleOf(root, Style{});
  // A hidden root is a valid document that draws nothing, so the result is an empty list and not
  // an error.
  if (!rootStyle.displayed) return result;
  // With a viewBox, percentages are measured in its units, since the root matrix scales the shapes
  // afterwards.
  Walker walker{result.shapes_, hasViewBox ? vbWidth : width, hasViewBox ? vbHeight : height};
  walker.walk(root, rootMatrix, rootStyle);
  return result;
}

// Paints in list order, each shape's fill beneath its stroke. The save and restore keep one
// shape's matrix from carrying over to the next, and the stroke is drawn under that matrix, so its
// width scales with the shape.
void SvgShapes::draw(Canvas& canvas) const {
  for (const Shape& shape : shapes_) {
    canvas.save();
    canvas.concat(shape.matrix);
    if (shape.fill) canvas.drawPath(shape.path, *shape.fill);
    if (shape.stroke) canvas.drawPath(shape.path, *shape.stroke);
    canvas.restore();
  }
}

}  // namespace qor::gfx
