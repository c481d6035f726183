// The fill rule of an SVG document's clip paths, where readers take it.
// Cairo writes a clip's rule on the group that uses the clip
// (`<g clip-path="url(#clip3)" clip-rule="evenodd">`), but a clip path's
// shapes inherit their properties from the clip path, never from the element
// that uses it: a reader clips such a group by the default non-zero rule,
// which keeps the inside of a shape an outer stroke was to leave alone.
#pragma once

#include <string>
#include <string_view>

namespace qor::gfx {

// `svg` with `clip-rule="evenodd"` also written on every `<clipPath>` that
// some element uses with that rule (the clip path's own element, which its
// shapes inherit from). Cairo defines each clip path once and uses it once,
// so its rule is that use's; the rest of the text stays as it is.
std::string writeSvgClipRulesOnClipPaths(std::string_view svg);

}  // namespace qor::gfx
