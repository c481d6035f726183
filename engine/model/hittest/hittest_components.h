// Hit-test records. The hit testing area that fills them is not built yet:
// until then no block has HitTestData.
#pragma once

#include <memory>

namespace qor::gfx {
class Path;
}

namespace qor::hittest {

// A block's hit geometry.
struct HitTestData {
  // The block's hit shape in block-local units; none for blocks without one.
  std::shared_ptr<const gfx::Path> outlinePath;
};
struct HitTestResult {};
struct HitTestPoint2D {};
struct HitTestFrame2D {};
struct NeedsHitTestDataUpdateTag {};
// Hit tests pass through the block and test its children.
struct HitTestChildrenOnlyTag {};

}  // namespace qor::hittest
