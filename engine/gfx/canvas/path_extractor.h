// A 1 x 1 canvas that collects the filled geometry drawn into it as paths
// in device space (stroked draws, paints, images add nothing).
#pragma once

#include <vector>

#include "engine/gfx/canvas/canvas.h"

namespace qor::gfx {

class PathExtractor final : public Canvas {
 public:
  PathExtractor() : Canvas(1, 1) {}
  // The collected paths, in the order of the draws.
  const std::vector<Path>& paths() const { return paths_; }

 protected:
  void onDrawPaint(const Paint&) override {}
  void onDrawPath(const Path& path, const Paint& paint) override;
  void onDrawImageRect(const std::shared_ptr<const Image>&, const Rect&, const Rect&, const SamplingOptions&,
                       const Paint*) override {}

 private:
  std::vector<Path> paths_;
};

}  // namespace qor::gfx
