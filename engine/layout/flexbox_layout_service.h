// The bridge to the Yoga flexbox library. During one layout pass it holds
// one Yoga node per laid-out block: the node is styled from the block's
// layout components, computed by Yoga, read back as the block's
// DesignBlockFrameProposal and freed. No node outlives a pass.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/core/service.h"
#include "engine/ecs/entity.h"

namespace qor::core {
class ServiceRegistry;
}

namespace qor::layout {

class FlexboxLayoutService final : public core::Service<FlexboxLayoutService> {
 public:
  FlexboxLayoutService();
  ~FlexboxLayoutService() override;
  FlexboxLayoutService(const FlexboxLayoutService&) = delete;
  FlexboxLayoutService& operator=(const FlexboxLayoutService&) = delete;

  // The node of a tree's root: only its Size is applied.
  void createRootNode(core::ServiceRegistry& services, const ecs::Entity& entity);
  // The node of `entity`, appended as the last child of the node of
  // `parent`, which must have one in this pass (otherwise nothing is made
  // and false is answered).
  bool createChildNode(core::ServiceRegistry& services, const ecs::Entity& entity, const ecs::Entity& parent);
  // Computes the tree of a root's node: undefined owner size, left to right.
  void calculateLayout(const ecs::Entity& root);
  // Stores the block's computed frame as its DesignBlockFrameProposal and
  // frees its node. A block without a node is left alone.
  void readLayout(core::ServiceRegistry& services, const ecs::Entity& entity);

  bool hasNode(const ecs::Entity& entity) const;
  std::size_t nodeCount() const;
  // Frees every node still held (a pass left early).
  void discardNodes();
  // The block of a node of this pass that measures its content (the measure
  // callback's look-up), or the null entity.
  ecs::Entity entityOfNode(const void* node) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor::layout
