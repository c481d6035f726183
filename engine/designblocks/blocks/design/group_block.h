// The group block: holds other design blocks as its children so that they
// are handled as one block. It draws nothing itself.
#pragma once

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/group_props.h"

namespace qor::designblocks {

class GroupBlock final : public DesignBlock<GroupBlock, Group> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity group) const override;
  // A group offers no snap points of its own.
  void collectSnapPoints(SceneEntitiesService& entities, Entity group, const glm::mat4& transform,
                         std::vector<snapping::SnapPoint>& points) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity group) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity group) const override;
};

}  // namespace qor::designblocks
