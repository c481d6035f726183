// Hit-test records: plain tags until the hit testing area is built.
#pragma once

namespace qor::hittest {

struct HitTestData {};
struct HitTestResult {};
struct HitTestPoint2D {};
struct HitTestFrame2D {};
struct NeedsHitTestDataUpdateTag {};
// Hit tests pass through the block and test its children.
struct HitTestChildrenOnlyTag {};

}  // namespace qor::hittest
