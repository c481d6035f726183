// The laid-out scene, read through the witness of the pass that laid it out:
// outside that pass, a block's frame is a question asked of a LaidOutScene
// made from an entities::UpToDate, never a component taken from the
// registry, so a reader shows in its signature that it needs the scene
// brought up to date, and the caller that ran the pass hands it down.
//
// Where the frame is read how, by the kind of file (scripts/check_layers.sh
// holds it):
// - The pass itself reads and writes DesignBlockFrame directly: the systems
//   (a file named *_system, a file that declares a system, and
//   designblocks/systems/), and what they are built from: the block types
//   with their model and actions (designblocks/), the layout that computes
//   the frames (layout/), the drawing of a frame (render/) and the
//   interactive editing (editor/, but the files the facade calls), by the
//   folder a file stands in, whatever its namespaces, and the hit-test
//   systems' record of the geometry they left to build
//   (hittest/pending_hit_test_data), which builds it over the frames of the
//   pass when it is first asked for.
// - Everything else asks this view: the operations, the facade and the
//   binding, the editor files the facade calls, and the areas above the
//   operations (the export measures through the witness of its pass).
// - A helper that both the systems and the operations call takes the view:
//   a system makes it with LaidOutScene::duringPass, an operation from the
//   witness of its pass.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"
#include "engine/entities/up_to_date.h"
#include "engine/model/designblocks/block_frame.h"

namespace qor::designblocks {

class LaidOutScene {
 public:
  // The view keeps a reference to the registry; it lives no longer than the
  // witness.
  LaidOutScene(const entities::UpToDate& /*fresh*/, const ecs::Registry& registry) : registry_(registry) {}

  // The view of the code inside a pass over the systems (a system, what a
  // system calls, the runner that schedules them): it reads what the pass
  // has laid out so far, which is what the systems before it left. Only
  // the pass makes one; scripts/check_layers.sh holds that.
  static LaidOutScene duringPass(const ecs::Registry& registry) { return LaidOutScene(registry); }

  // The block's laid-out frame; null for a block that was never laid out.
  const DesignBlockFrame* frame(ecs::Entity block) const;
  // Whether the block has a laid-out frame.
  bool laidOut(ecs::Entity block) const { return frame(block) != nullptr; }

 private:
  explicit LaidOutScene(const ecs::Registry& registry) : registry_(registry) {}
  const ecs::Registry& registry_;
};

// The block's laid-out frame in the scene the witness proves up to date;
// null for a block that was never laid out.
inline const DesignBlockFrame* frameOf(const entities::UpToDate& fresh, const ecs::Registry& registry,
                                       ecs::Entity block) {
  return LaidOutScene(fresh, registry).frame(block);
}

}  // namespace qor::designblocks
