/*
 * Decides which handle interactions may act on the selection in this pass and runs them. One
 * TransformEditFrame carries the blocks, the settings, the page drag and the fill mode to all of
 * them, and it must be filled before the gates are evaluated. The gates combine the edit mode with
 * the permissions of the blocks. The helpers for history steps, logging and frame geometry keep no
 * state.
 */
#include "engine/editor/transform/transform_edit_system.h"

#include "engine/core/service_registry.h"
#include "engine/ecs/tag_switch.h"
#include "engine/editor/transform/transform_edit_context.h"
#include "engine/editor/transform/transform_interactions.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// One flag for each interaction; they are independent, so several can be open in the same pass.
struct Gates {
  bool move = false;
  bool resize = false;
  bool rotate = false;
  bool autoTextSize = false;
};

// Needs at least one block. The permissions come by value, so lifting the move permission for a
// page drag stays local to this check.
Gates evaluateGates(const TransformEditFrame& f, const TransformEditModes& modes, EditPermissions may) {
  const auto& reg = f.entities.registry;
  bool attached = true;
  for (const ecs::Entity e : f.blocks) attached = attached && reg.allOf<scene::SceneRef>(e);
  if (!may.locked && f.pageDrag && reg.allOf<db::PageRef>(f.blocks.front())) may.move = true;
  // One block without a SceneRef closes this for the whole selection. Text mode gets through only
  // with its transform handles enabled; otherwise resize and rotate depend on the always flags
  // below.
  const bool free = attached && !may.locked &&
                    (modes.transform || (modes.text && f.settings.features.textEditModeTransformHandlesEnabled));
  Gates g;
  g.move = may.move && (modes.transform || (modes.text && modes.moveVisible));
  g.resize = may.resize && (free || (attached && !may.locked && modes.cropContain) ||
                            (modes.text && (modes.resizeAlways || modes.scaleAlways)));
  g.rotate = may.rotate && (free || (modes.text && modes.rotateAlways));
  g.autoTextSize = free && may.resize && f.blocks.size() == 1 && reg.allOf<db::Text>(f.blocks.front());
  return g;
}

}  // namespace

// Several requests before the snapshot is taken collapse into one step that bears the last name:
// the tag is added once, the name is replaced. A null or invalid scene is ignored.
void requestHistoryStep(entities::SceneEntitiesService& entities, ecs::Entity sceneBlock, const std::string& name) {
  auto& reg = entities.registry;
  if (sceneBlock == ecs::nullEntity || !reg.valid(sceneBlock)) return;
  if (!reg.allOf<NeedsHistorySnapshotTag>(sceneBlock)) reg.emplace<NeedsHistorySnapshotTag>(sceneBlock);
  reg.emplaceOrReplace<HistoryEditName>(sceneBlock, HistoryEditName{name});
}

void logSkippedFrame(core::ServiceRegistry& services, const char* interaction) {
  if (auto* logger = services.getService<logger::ILoggerService>()) {
    logger->log(logger::LogLevel::Debug, "TransformEditSystem: skipping {} frame; pinned target lost InitialWorldToScreen.",
                interaction);
  }
}

// An invalid entity gives the defaults, size 0 and the identity. Frame and transform are looked up
// separately, so one may be missing without affecting the other.
FrameSizeAndWorldTransform getFrameSizeAndWorldTransform(const entities::SceneEntitiesService& entities,
                                                         ecs::Entity entity) {
  FrameSizeAndWorldTransform out;
  const auto& reg = entities.registry;
  if (!reg.valid(entity)) return out;
  if (const auto* frame = reg.tryGet<db::DesignBlockFrame>(entity)) out.size = {frame->dimensions.x, frame->dimensions.y};
  if (const auto* world = reg.tryGet<scene::LocalToWorld>(entity)) out.worldTransform = world->value;
  return out;
}

void TransformEditSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  const auto& reg = entities.registry;
  // Unlike the handle system, this one keeps blocks that are marked for destruction in its list.
  TransformEditFrame frame{registry, entities, getSingletonComponent<settings::QORSettings>(main),
                           collectEditList(entities, false)};
  if (frame.blocks.empty()) return;
  if (ecs::anyWith<MultiTouchGestureActiveTag>(reg) || ecs::anyWith<DragSelectionActiveTag>(reg)) return;
  frame.pageDrag = inputs::isMarqueeMoveOverrideActive(frame.settings, getSingletonComponent<inputs::InputState>(main));
  // A block without a fill mode counts as Crop.
  const auto* fill = reg.tryGet<types::ContentFillMode>(frame.blocks.front());
  frame.fillMode = fill != nullptr ? *fill : types::ContentFillMode::Crop;
  const TransformEditModes modes = readTransformEditModes(getSingletonComponent<EditorState>(main).editMode,
                                                          frame.settings, entities, frame.blocks.front());
  frame.cropContain = modes.cropContain;
  const Gates gates = evaluateGates(frame, modes, readEditPermissions(entities, frame.settings, frame.blocks));
  // The gates were computed once, before any edit, so what a move changes does not close the gates
  // after it.
  if (gates.move) runMoveInteraction(frame);
  if (gates.resize) runResizeInteraction(frame);
  if (gates.rotate) runRotateInteraction(frame);
  if (gates.autoTextSize) runAutomaticTextSize(frame);
}

}  // namespace qor::editor
