// Which text blocks have text work to do, so that a pass costs only the text
// blocks whose inputs changed. A text block's update (the resolution of its
// Text into ResolvedTextData) and its post-layout (shaping in its frame,
// automatic font size, text on a path) run only when something they read
// changed; this tracker hands each such change to the pass that does the
// work:
//
//   - update and post-layout, for the block the change is on: its Text, its
//     FillColor, Fill and BackgroundColor, its scene reference, added,
//     changed or removed (the scene scales its measure), the edit mark
//     (TextIsBeingEditedTag, added or removed) and the legacy font lookup
//     mark (added); and the SolidColor of a fill, for the text blocks the
//     fill serves (its RenderBlockConnections).
//   - post-layout only: the block's ResolvedTextData (its update's result)
//     and its layout Size. (A new frame is noted by the
//     post-layout tracker itself, and a block being edited is post-laid out
//     in every pass.)
//   - every text block, both passes: the engine settings (the main
//     registry's QORSettings, which the fonts, fallback, emoji, colour-mask
//     and text-layout settings live in), the props of a scene (design unit,
//     resolution) and every finished resource load (a font that arrived
//     changes fallback and layout). A set template variable reaches the
//     text blocks whose text holds a variable reference, and so does a
//     removed one: removing publishes nothing, so every connect compares
//     the variables' count of removals with the one it saw.
//
// The post-layout notes go to the post-layout tracker at once. For the
// update the tracker keeps a mark per block: a noted block is due, and its
// update takes the mark (takeUpdateDue) and does nothing without it, so
// that a whole walk of the block tree (after any change of the tree) costs
// the unchanged text blocks no resolution; a noted block is also requested
// from the block walk, so that a pass over an unchanged tree reaches it.
// A service, so that the service registry disconnects it (reset) before the
// registries go. The text blocks ask it through the interface they see
// (blocks/text/text_update_marks.h), under which it is registered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/blocks/text/text_update_marks.h"
#include "engine/designblocks/systems/scene_props_reads.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/signal.h"
#include "engine/entities/entities_service.h"

namespace qor::ecs {
class Registry;
}
namespace qor::templates {
class TemplateStringsService;
}

namespace qor::designblocks {

class DesignBlocksWalkTracker;
class PostLayoutChangeTracker;

class TextChangeTracker final : public TextUpdateMarks {
 public:
  TextChangeTracker() = default;
  TextChangeTracker(const TextChangeTracker&) = delete;
  TextChangeTracker& operator=(const TextChangeTracker&) = delete;
  ~TextChangeTracker() override;
  void reset() override { disconnect(); }

  // Listens to the scene and main registries, the template variables and
  // the resource registry of `services` (those it has) and hands the notes
  // to its block-walk and post-layout trackers. Once connected it stays so
  // until the scene registry changes; a new connection notes every text
  // block. Called at the start of every pass: connected already, it notes
  // the variables removed since (noteRemovedVariables).
  void connect(core::ServiceRegistry& services) override;
  void disconnect();
  bool connectedTo(const ecs::Registry& scene) const override { return scene_ == &scene; }

  // Whether the block's update is due; clears the mark. Always true while
  // the tracker is not connected.
  bool takeUpdateDue(ecs::Entity block) override;
  bool updateDue(ecs::Entity block) const override;

  // Both passes redo the text work of the block (when it is a text block).
  void noteBlock(ecs::Entity block) override;
  // Both passes redo the text work of every text block.
  void noteAllTexts();

  void recordUpdateInput(ecs::Registry& registry, ecs::Entity entity);
  void recordPostLayoutInput(ecs::Registry& registry, ecs::Entity entity);
  void recordFillColor(ecs::Registry& registry, ecs::Entity fill);
  void recordAll(ecs::Registry& /*registry*/, ecs::Entity /*entity*/) { noteAllTexts(); }
  // A scene given props, or its props changed: every text, where texts read
  // what changed.
  void recordScenePropsMade(ecs::Registry& registry, ecs::Entity scene);
  void recordSceneProps(ecs::Registry& registry, ecs::Entity scene);
  // A scene's props gone: what was kept of them goes too, so that what the
  // tracker keeps follows the scenes there are, not all there ever were.
  void forgetSceneProps(ecs::Registry& registry, ecs::Entity scene);
  void recordFinished(const std::string& /*uri*/) { noteAllTexts(); }
  void recordVariable(const std::string& name);
  // A camera changed: the texts whose narrowest width it moves.
  void recordCamera(ecs::Registry& registry, ecs::Entity camera);
  // The text blocks that show a variable when one was removed since the
  // last look.
  void noteRemovedVariables();

 private:
  // The marks by entity index: the block that is due, or the null entity.
  std::vector<ecs::Entity> due_;
  ecs::Registry* scene_ = nullptr;
  const entities::SceneEntitiesService* entities_ = nullptr;
  DesignBlocksWalkTracker* walk_ = nullptr;
  PostLayoutChangeTracker* postLayout_ = nullptr;
  templates::TemplateStringsService* variables_ = nullptr;
  std::uint64_t removalsSeen_ = 0;
  std::vector<ecs::ScopedConnection> connections_;
  ScenePropsReads sceneProps_;
};

}  // namespace qor::designblocks
