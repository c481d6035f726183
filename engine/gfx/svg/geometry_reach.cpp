// The geometry reach of the SVG pass: how far from the root's origin what
// the renderer draws may reach, so that the drawing can refuse a size at
// which it would reach beyond what the drawing library holds.
#include <algorithm>
#include <cmath>

#include "engine/gfx/svg/sanitizer_pass.h"

namespace qor::gfx::svg_pass {

namespace {

// The miter limit of a stroke that names none.
constexpr double kDefaultMiterLimit = 4;

struct Reach {
  // How far a stroke reaches beside the outline it strokes.
  double stroke;
  // The scale of a marker's content: the widest stroke.
  double markerScale;

  // How far the content of `info` (its own geometry, its children, its
  // <use> target and what it refers to) reaches in its own user space.
  // Each element's is found once; a reference back into the chain (which
  // the renderer refuses) adds nothing.
  double content(ElementInfo& info) {
    if (info.reaching) return 0;
    if (info.contentReach >= 0) return info.contentReach;
    info.reaching = true;
    // A viewport's own box is in its parent's user space.
    double geometry = info.viewport ? 0 : info.reach + (info.reach > 0 ? stroke : 0);
    for (xmlNode* child = info.node->children; child != nullptr; child = child->next) {
      if (child->type == XML_ELEMENT_NODE && child->_private != nullptr) {
        geometry = std::max(geometry, placed(*infoOf(child), nullptr));
      }
    }
    double reach = geometry;
    // A <use> element's box holds the move to its x and y.
    if (info.useTarget) reach = std::max(reach, info.reach + placed(*info.useTarget, &info));
    for (ElementInfo* target : info.references) {
      // Content in the bounding box is scaled by its size and moved within
      // it; a marker's is scaled by the stroke width and moved to a point
      // of the outline.
      const bool inBox = target->boundingBoxUnits, onOutline = target->marker;
      const double scale = inBox ? 1 + 2 * geometry : onOutline ? markerScale : 1;
      reach = std::max(reach, (inBox || onOutline ? geometry : 0) + scale * placed(*target, nullptr));
    }
    info.reaching = false;
    info.contentReach = std::isnan(reach) ? INFINITY : reach;
    return info.contentReach;
  }

  // How far `info` reaches in the user space it is drawn in: through its
  // viewBox (sized by `use` when a <use> element instances it) into its
  // viewport, and through its transform.
  double placed(ElementInfo& info, const ElementInfo* use) {
    double reach = content(info);
    if (info.viewport) {
      if (info.viewBoxWidth > 0 && info.viewBoxHeight > 0) {
        reach = viewBoxScale(info, use) * (reach + std::abs(info.viewBoxX) + std::abs(info.viewBoxY));
      }
      reach += info.reach;
    }
    return info.transformShift + info.transformScale * reach;
  }
};

}  // namespace

double geometryReach(ElementInfo& root, const PassState& state) {
  const double miter = std::max(kDefaultMiterLimit, state.largestMiterLimit);
  Reach reach{state.widestStroke / 2 * miter, std::max(1.0, state.widestStroke)};
  // The root's viewBox maps to the document's own size, which the drawing
  // scales; its origin moves the content.
  const double content = reach.content(root) + std::abs(root.viewBoxX) + std::abs(root.viewBoxY);
  const double out = root.transformShift + root.transformScale * content;
  return std::isnan(out) ? INFINITY : out;
}

}  // namespace qor::gfx::svg_pass
