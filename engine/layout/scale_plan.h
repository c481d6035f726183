// What a scale of a block about an anchor gives the block and every block
// inside it, worked out once before anything is written: each block's
// position, extents and the factor of its lengths. A caller that must refuse
// a scale leaving the floats asks the plan, then writes the same plan.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks {
class DesignBlocksRegistry;
}

namespace qor::layout {

class ScalePlan {
 public:
  // The plan of scaling `block` by `factor` about `anchor` (local
  // coordinates: (0, 0) the frame's top-left, (width, height) its
  // bottom-right), so that the anchor stays put: its children, its frame
  // and the lengths its type keeps. With `scalePercentages` Percent sizes
  // scale too; with `round` the position and the width are rounded to whole
  // units. The frames are those of the pass that `laidOut` views. A factor
  // or an anchor that is no float plans nothing and does not stay finite; a
  // block without a frame gets no placement.
  static ScalePlan of(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                      ecs::Entity block, const glm::vec2& anchor, bool scalePercentages, bool round, float factor);

  // Whether every position and extent the plan writes is a float and every
  // block's anchor was found: the check of a scale that must be refused
  // rather than do nothing.
  bool staysFinite() const;

  // Writes the plan: the positions, the extents in design units (Percent
  // ones scaled where asked) and the lengths of the types. A plan that takes
  // a value beyond the floats writes nothing; a block whose anchor is no
  // float stays as it is.
  void write(entities::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& registry) const;

  // What the plan gives one block. `planned` is false where the anchor in
  // the block's frame is no float, `finite` where a value is none.
  struct Placement {
    ecs::Entity block = ecs::nullEntity;
    glm::vec2 position{0.0f};
    float width = 0.0f;
    float height = 0.0f;
    float factor = 1.0f;
    bool scalePercentages = false;
    bool planned = true;
    bool finite = true;
  };

 private:
  std::vector<Placement> placements_;
  // False for a factor or an anchor that is no float: nothing is planned.
  bool argumentsFinite_ = true;
};

}  // namespace qor::layout
