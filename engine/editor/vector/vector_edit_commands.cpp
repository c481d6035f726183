#include "engine/editor/vector/vector_edit_commands.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/editor/vector/vector_edit_block_edits.h"
#include "engine/editor/vector/vector_edit_handles.h"
#include "engine/editor/vector/vector_edit_queries.h"
#include "engine/editor/vector/vector_path_write_back.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/history/history_requests.h"
#include "engine/model/editor/editor_components.h"

namespace qor::editor {

namespace {

using ecs::Entity;

// Everything a step works with.
struct VectorCommandStep {
  core::ServiceRegistry& services;
  entities::MainEntitiesService& main;
  entities::SceneEntitiesService& scene;
};

// The committed commands of one kind, consumed.
template <typename C>
std::vector<C> takeVectorCommands(entities::MainEntitiesService& main) {
  std::vector<C> commands;
  auto& reg = main.registry;
  std::vector<Entity> entities;
  for (const Entity e : reg.view<C, commands::CommittedTag>()) entities.push_back(e);
  for (const Entity e : entities) {
    reg.remove<commands::CommittedTag>(e);
    commands.push_back(reg.get<C>(e));
  }
  return commands;
}

void finishVectorEdit(const VectorCommandStep& c, Entity block, const char* action, bool writeBack) {
  if (writeBack) writeBackVectorPath(c.services, c.scene, block);
  destroyVectorEditHandles(c.scene);
  markUndoStep(c.services, block, action);
}

// Largest contour first, within one contour largest node first, so that
// deleting in this order never moves a node still to be deleted.
void sortNodesDescending(std::vector<VectorNodeRef>& nodes) {
  std::sort(nodes.begin(), nodes.end(), [](VectorNodeRef a, VectorNodeRef b) {
    return a.contour != b.contour ? a.contour > b.contour : a.node > b.node;
  });
}

std::optional<VectorNodeRef> firstSelectedAnchor(const ecs::Registry& reg) {
  auto& r = const_cast<ecs::Registry&>(reg);
  for (const Entity e : r.view<VectorAnchorHandleTag, SelectedVectorAnchorTag, VectorNodeIndex>()) {
    const auto& index = r.get<VectorNodeIndex>(e);
    return VectorNodeRef{index.contour, index.node};
  }
  return std::nullopt;
}

std::vector<VectorControlPointRef> selectedControlPoints(const ecs::Registry& reg) {
  auto& r = const_cast<ecs::Registry&>(reg);
  std::vector<VectorControlPointRef> points;
  for (const Entity e :
       r.view<VectorControlPointHandleTag, SelectedVectorControlPointTag, VectorNodeIndex, VectorTangentSide>()) {
    const auto& index = r.get<VectorNodeIndex>(e);
    points.push_back({index.contour, index.node, r.get<VectorTangentSide>(e).side});
  }
  return points;
}

void handleSplits(const VectorCommandStep& c) {
  const auto commands = takeVectorCommands<SplitVectorSegment>(c.main);
  if (commands.empty()) return;
  const Entity block = findVectorEditPathBlock(c.scene);
  if (block == ecs::nullEntity) return;
  bool any = false;
  for (const auto& command : commands) {
    if (!splitVectorSegment(c.scene, block, {command.contour, command.node}, command.t)) continue;
    any = true;
  }
  if (any) finishVectorEdit(c, block, "action.vectorPath.split", true);
}

// The selection that survives deleting `doomed`, moved onto the indices left.
void keepSelectionAcrossDeletion(const VectorCommandStep& c, Entity block, const std::vector<VectorNodeRef>& doomed,
                                 std::optional<VectorNodeRef> anchor, std::optional<VectorControlPointRef> point) {
  VectorNodeRef kept = anchor ? *anchor : point ? VectorNodeRef{point->contour, point->node} : VectorNodeRef{-1, -1};
  if (kept.contour < 0 || std::find(doomed.begin(), doomed.end(), kept) != doomed.end()) return;
  for (const VectorNodeRef gone : doomed) {
    if (gone.contour == kept.contour && gone.node < kept.node) --kept.node;
  }
  const auto& data = c.scene.registry.get<VectorEditPathData>(block);
  if (static_cast<std::size_t>(kept.contour) >= data.contours.size()) return;
  if (kept.node < 0 || static_cast<std::size_t>(kept.node) >= data.contours[kept.contour].nodes.size()) return;
  auto& reg = c.scene.registry;
  if (anchor) {
    reg.emplaceOrReplace<PendingVectorNodeSelection>(block, PendingVectorNodeSelection{kept.contour, kept.node});
  } else {
    reg.emplaceOrReplace<PendingVectorControlPointSelection>(
        block, PendingVectorControlPointSelection{kept.contour, kept.node, point->side});
  }
}

void handleNodeDeletions(const VectorCommandStep& c) {
  const auto commands = takeVectorCommands<DeleteVectorNode>(c.main);
  if (commands.empty()) return;
  const Entity block = findVectorEditPathBlock(c.scene);
  if (block == ecs::nullEntity) return;
  std::vector<VectorNodeRef> doomed;
  for (const auto& command : commands) doomed.push_back({command.contour, command.node});
  sortNodesDescending(doomed);
  const auto anchor = firstSelectedAnchor(c.scene.registry);
  std::optional<VectorControlPointRef> point;
  if (!anchor) {
    const auto points = selectedControlPoints(c.scene.registry);
    if (!points.empty()) point = points.front();
  }
  if (!deleteVectorNodes(c.scene, block, doomed)) return;
  keepSelectionAcrossDeletion(c, block, doomed, anchor, point);
  finishVectorEdit(c, block, "action.vectorPath.deleteNode", true);
}

void handleControlPointResets(const VectorCommandStep& c) {
  const auto commands = takeVectorCommands<ResetVectorControlPoint>(c.main);
  if (commands.empty()) return;
  const Entity block = findVectorEditPathBlock(c.scene);
  if (block == ecs::nullEntity) return;
  std::vector<VectorControlPointRef> points;
  for (const auto& command : commands) points.push_back({command.contour, command.node, command.side});
  const auto selectedPoints = selectedControlPoints(c.scene.registry);
  std::optional<VectorNodeRef> node;
  std::optional<VectorControlPointRef> point;
  for (const auto& selected : selectedPoints) {
    for (const auto& p : points) {
      if (!node && p.contour == selected.contour && p.node == selected.node && p.side == selected.side) {
        node = VectorNodeRef{p.contour, p.node};
      }
    }
  }
  if (const auto anchor = firstSelectedAnchor(c.scene.registry); !node && anchor && anchor->contour >= 0) node = anchor;
  if (!node && !selectedPoints.empty() && selectedPoints.front().contour >= 0) point = selectedPoints.front();
  if (!deleteVectorControlPoints(c.scene, block, points)) return;
  auto& reg = c.scene.registry;
  if (node) reg.emplaceOrReplace<PendingVectorNodeSelection>(block, PendingVectorNodeSelection{node->contour, node->node});
  if (point) {
    reg.emplaceOrReplace<PendingVectorControlPointSelection>(
        block, PendingVectorControlPointSelection{point->contour, point->node, point->side});
  }
  finishVectorEdit(c, block, "action.vectorPath.deleteControlPoint", true);
}

void handleSmoothToggles(const VectorCommandStep& c) {
  const auto commands = takeVectorCommands<ToggleVectorNodeSmooth>(c.main);
  if (commands.empty()) return;
  const Entity block = findVectorEditPathBlock(c.scene);
  if (block == ecs::nullEntity) return;
  bool any = false;
  for (const auto& command : commands) {
    if (!toggleVectorNodeSmooth(c.scene, block, {command.contour, command.node})) continue;
    any = true;
  }
  if (any) finishVectorEdit(c, block, "action.vectorPath.toggleSmooth", true);
}

void handleMirrorModes(const VectorCommandStep& c) {
  const auto commands = takeVectorCommands<SetVectorNodeMirrorMode>(c.main);
  if (commands.empty()) return;
  const Entity block = findVectorEditPathBlock(c.scene);
  if (block == ecs::nullEntity) return;
  bool any = false;
  auto& reg = c.scene.registry;
  for (const auto& command : commands) {
    if (!setVectorNodeMirrorMode(c.scene, block, {command.contour, command.node}, command.mode)) continue;
    std::uint8_t side = 0;
    if (findSelectedControlPointSide(c.scene, command.contour, command.node, side)) {
      reg.emplaceOrReplace<PendingVectorControlPointSelection>(
          block, PendingVectorControlPointSelection{command.contour, command.node, side});
    } else {
      reg.emplaceOrReplace<PendingVectorNodeSelection>(block, PendingVectorNodeSelection{command.contour, command.node});
    }
    any = true;
  }
  if (any) finishVectorEdit(c, block, "action.vectorPath.setMirrorMode", true);
}

// Backspace and Delete in the vector mode delete the selected nodes, then
// the selected control points of the nodes left (their indices moved onto
// the nodes that remain; those of deleted nodes go with them).
void handleDeleteKey(const VectorCommandStep& c) {
  if (getSingletonComponent<EditorState>(c.main.registry).editMode != kVectorEditModeId) return;
  const Entity key = findDeleteKeyEvent(c.main);
  if (key == ecs::nullEntity) return;
  const Entity block = findVectorEditPathBlock(c.scene);
  if (block == ecs::nullEntity) return;
  auto& reg = c.scene.registry;
  std::vector<VectorNodeRef> nodes;
  for (const Entity e : reg.view<VectorAnchorHandleTag, SelectedVectorAnchorTag, VectorNodeIndex>()) {
    nodes.push_back({reg.get<VectorNodeIndex>(e).contour, reg.get<VectorNodeIndex>(e).node});
  }
  const std::vector<VectorControlPointRef> points = selectedControlPoints(reg);
  c.main.registry.remove<commands::CommittedTag>(key);
  if (nodes.empty() && points.empty()) return;
  sortNodesDescending(nodes);
  const bool nodesDeleted = !nodes.empty() && deleteVectorNodes(c.scene, block, nodes);
  const auto left = nodesDeleted ? rebaseVectorControlPoints(points, nodes) : points;
  const bool pointsRemoved = !left.empty() && deleteVectorControlPoints(c.scene, block, left);
  if (!nodesDeleted && !pointsRemoved) return;
  if (pointsRemoved && !nodesDeleted) {
    reg.emplaceOrReplace<PendingVectorNodeSelection>(block, PendingVectorNodeSelection{points.front().contour,
                                                                                       points.front().node});
  }
  finishVectorEdit(c, block, nodesDeleted ? "action.vectorPath.deleteNode" : "action.vectorPath.deleteControlPoint", true);
}

template <typename C>
void queueCommand(commands::CommandQueue& queue, const C& command, entities::MainEntitiesService& main, bool atFront) {
  queue.submit(command, main, atFront);
}

}  // namespace

void VectorEditCommandsSystem::update(core::ServiceRegistry& registry) const {
  const VectorCommandStep c{registry, registry.get<entities::MainEntitiesService>(),
                      registry.get<entities::SceneEntitiesService>()};
  handleSplits(c);
  handleNodeDeletions(c);
  handleControlPointResets(c);
  handleSmoothToggles(c);
  handleMirrorModes(c);
  handleDeleteKey(c);
}

void queueVectorEditCommand(commands::CommandQueue& queue, const SplitVectorSegment& command,
                            entities::MainEntitiesService& main, bool atFront) {
  queueCommand(queue, command, main, atFront);
}
void queueVectorEditCommand(commands::CommandQueue& queue, const DeleteVectorNode& command,
                            entities::MainEntitiesService& main, bool atFront) {
  queueCommand(queue, command, main, atFront);
}
void queueVectorEditCommand(commands::CommandQueue& queue, const ResetVectorControlPoint& command,
                            entities::MainEntitiesService& main, bool atFront) {
  queueCommand(queue, command, main, atFront);
}
void queueVectorEditCommand(commands::CommandQueue& queue, const ToggleVectorNodeSmooth& command,
                            entities::MainEntitiesService& main, bool atFront) {
  queueCommand(queue, command, main, atFront);
}
void queueVectorEditCommand(commands::CommandQueue& queue, const SetVectorNodeMirrorMode& command,
                            entities::MainEntitiesService& main, bool atFront) {
  queueCommand(queue, command, main, atFront);
}

}  // namespace qor::editor
