#include "engine/gfx/canvas/path_extractor.h"

namespace qor::gfx {

// Rectangles, rounded rectangles and ovals reach here as clockwise paths
// through the base canvas's hooks.
void PathExtractor::onDrawPath(const Path& path, const Paint& paint) {
  if (paint.style() != Paint::Style::Fill) return;
  paths_.push_back(getTotalMatrix().mapPath(path));
}

}  // namespace qor::gfx
