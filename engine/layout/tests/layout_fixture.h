// A scene registry, the engine-global registry and the flexbox service in
// one service registry, with helpers that build small block trees.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system_service.h"
#include "engine/layout/flexbox_layout_service.h"
#include "engine/layout/layout_systems.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/frame_proposal.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::layout::testing {

using ecs::Entity;
using designblocks::DesignBlockFrame;

// Gives layout tests a small world to work in: they build a tree of blocks, set components or
// frames on it, run one pass or the whole sequence, and compare the frames that result. Each run
// helper creates its system afresh, so state that must last between passes has to live in the
// services or the registry, not in a system's members.
class LayoutFixture : public ::testing::Test {
 protected:
  LayoutFixture() {
    scene_ = &services.add(std::make_unique<entities::SceneEntitiesService>());
    main_ = &services.add(std::make_unique<entities::MainEntitiesService>());
    services.add(std::make_unique<FlexboxLayoutService>());
    // The systems a pass outside the frame loop runs.
    auto& systems = services.add(std::make_unique<entities::SystemService>());
    // These instances are separate from the ones the run helpers create, but are added in the same
    // order as runAll uses.
    systems.addSystem(std::make_unique<LayoutSystem>());
    systems.addSystem(std::make_unique<LayoutProposalFeedbackSystem>());
    systems.addSystem(std::make_unique<LayoutTransformsSystem>());
    systems.addSystem(std::make_unique<UpdateGroupsSystem>());
  }

  entities::SceneEntitiesService& scene() { return *scene_; }
  ecs::Registry& reg() { return scene_->registry; }

  Entity block() { return reg().create(); }
  // A new block appended to the parent's children.
  Entity child(Entity parent) {
    const Entity e = reg().create();
    attach(e, parent);
    return e;
  }
  // Links both directions, the parent's list and the block's Parent. The block should not have a
  // parent yet: an earlier parent's list is left as it is, and attaching twice to one parent lists
  // the block twice.
  void attach(Entity e, Entity parent) {
    reg().getOrEmplace<scene::Children>(parent);
    reg().get<scene::Children>(parent).value.push_back(e);
    reg().emplaceOrReplace<scene::Parent>(e, scene::Parent{parent});
  }
  // Replaces the whole frame, so a third component set earlier goes back to 0.
  void setFrame(Entity e, float x, float y, float w, float h) {
    DesignBlockFrame frame;
    frame.origin = {x, y, 0.0f};
    frame.dimensions = {w, h, 0.0f};
    reg().emplaceOrReplace<DesignBlockFrame>(e, frame);
  }
  const DesignBlockFrame& frame(Entity e) { return reg().get<DesignBlockFrame>(e); }

  void runLayout() { LayoutSystem().update(services); }
  void runFeedback() { LayoutProposalFeedbackSystem().update(services); }
  void runTransforms() { LayoutTransformsSystem().update(services); }
  void runGroups() { UpdateGroupsSystem().update(services); }
  // The order matters: the transforms pass reads the frames layout has written, and the group
  // refit comes last so that groups follow members moved in the same run.
  void runAll() {
    runLayout();
    runFeedback();
    runTransforms();
    runGroups();
  }

  core::ServiceRegistry services;

 private:
  // Both pointers are borrowed from services, which owns the objects.
  entities::SceneEntitiesService* scene_ = nullptr;
  entities::MainEntitiesService* main_ = nullptr;
};

// Compares x and y only, within 0.001: 10.0005 passes for 10, 10.01 does not.
inline void expectFrame(const DesignBlockFrame& frame, float x, float y, float w, float h) {
  EXPECT_NEAR(frame.origin.x, x, 1e-3f);
  EXPECT_NEAR(frame.origin.y, y, 1e-3f);
  EXPECT_NEAR(frame.dimensions.x, w, 1e-3f);
  EXPECT_NEAR(frame.dimensions.y, h, 1e-3f);
}

}  // namespace qor::layout::testing
