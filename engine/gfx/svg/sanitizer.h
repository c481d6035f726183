// The engine's own pass over an SVG document before the renderer sees it:
// the renderer aborts the process or runs out of stack on some numbers and
// structures, so they are brought within limits here or the document is
// refused.
//
// Numbers: font sizes, lengths, positions, spacings, stroke widths and
// turbulence octaves beyond their limits (limits.h) are brought to the
// limit, in attributes and in style attributes, after resolving units; a
// value of such a property that does not read is dropped. Relative font
// sizes are followed down the tree and through <use>.
// Layers: a top-level document's translucent elements get a plan of
// layers of their own bounds (layer_plan.h).
// Structure: style sheets (<style> elements left after inlining, the
// xml-stylesheet instruction), XInclude elements and references to other
// documents (hrefs and url() values that are not "#fragment") are removed;
// embedded data-URI images stay when they are PNG, JPEG, WebP, GIF or BMP
// within the decoder's pixel limit, or SVG documents, which go through this
// pass themselves; the document type declaration goes after its internal
// entities are expanded (external ones are never read). A document whose
// chain of elements and references (children, <use>, url(#...), href) is
// deeper than kSvgMaxDepth, whose <use> instances pass kSvgMaxInstances
// or whose dash patterns would cut its outlines (bounded from above, <use>
// instances included) into more than kSvgMaxDashes dashes is refused, and
// so is one beyond the budget of DecodeLimits: more elements than
// maxSvgElements (counted from the text before it is parsed, then once its
// entities are expanded, the elements of the SVG images it embeds
// included), more characters of text drawn than maxSvgTextLength (every
// <use> instance counted again) or a run of text (the characters of a text
// element's line, which runs on through its child elements up to one
// placed anew by its own x or y) longer than maxSvgTextRun.
// Geometry: the pass bounds how far from the root's origin what the
// renderer draws may reach (SanitizedSvg::reach), through transforms,
// nested viewports, <use> instances, clip paths, masks, markers and
// patterns; the drawing library wraps coordinates beyond its fixed point
// and can crash on them, so the document is not drawn at a size that
// would take it there (dom.h).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/svg/layer_plan.h"

namespace qor::gfx {

// Deep enough for any drawing; shallow enough that the renderer, which
// recurses per element and per reference, stays within a 4 MiB stack.
inline constexpr int kSvgMaxDepth = 256;
// The renderer refuses a document past as many referenced elements, after
// having spent seconds on it.
inline constexpr int kSvgMaxInstances = 500000;
// The most dashes the outlines of a document may be cut into (about 10 bytes
// and 60 ns each in the renderer's stroker): a dash pattern far finer than
// its path is long costs gigabytes.
inline constexpr double kSvgMaxDashes = 4e6;

struct SanitizedSvg {
  // The document to render.
  std::string text;
  // The largest font size of its text in the root's user units: the size
  // times the scales of the transforms, nested viewports and <use>
  // elements on its way; 0 without text.
  double largestTextSize = 0;
  // Its elements, and the characters of text it draws.
  std::uint64_t elements = 0;
  std::uint64_t textCharacters = 0;
  // How `text` is drawn where its translucent elements are drawn in layers
  // of their own bounds (layer_plan.h); empty to draw the whole document.
  std::vector<SvgLayerStep> layers;
  // A bound on how far from the root's origin, in its user units, its
  // geometry reaches (infinite beyond a double), and that bound in the
  // root's own size (its viewBox's larger side, else its width's or
  // height's).
  double reach = 0;
  double reachPerSize = 0;
};

// An error text for a document that is not well-formed XML or that is
// refused.
std::expected<SanitizedSvg, std::string> sanitizeSvg(std::string_view text, const DecodeLimits& limits = {});

}  // namespace qor::gfx
