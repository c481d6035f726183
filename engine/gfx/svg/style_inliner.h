// Moves the class rules of an SVG document's first style element onto the
// elements as style attributes (the SVG renderer reads no style sheets).
// A hand-written scanner with the meaning of these patterns:
//   style element  <style[^>]*>([\s\S]*?)</style>
//   rule           \.([a-zA-Z0-9_-]+)\s*\{([^}]+)\}
//   class          class=['"]([a-zA-Z0-9_\s-]+)['"]
// It runs in linear time and constant stack on any input.
#pragma once

#include <string>
#include <string_view>

namespace qor::gfx {

// Without a style element the text comes back unchanged. Otherwise the
// first style element's rules map class names to their declarations (a
// later rule for a class wins), every style element is removed, and each
// class attribute becomes style="<declarations of its known classes, each
// followed by "; ">" with "fill:#fff; " appended when no "fill:" is there.
std::string inlineSvgStyles(std::string_view text);

}  // namespace qor::gfx
