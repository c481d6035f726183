/*
 * Reads tags and components from the scene and main registries to answer what is being edited, and
 * keeps no state between calls. A caller finds the block, fills one VectorEditTransforms for it,
 * and hands that struct to the conversions, which then need no registry. Points travel from path
 * units through the block's frame to the screen; screen movements travel back through the inverse
 * matrix and the inverse scale. Selecting a segment replaces a component on the block, and the
 * undo request goes on to markUndoStep.
 */
#include "engine/editor/vector/vector_edit_queries.h"

#include <glm/vec4.hpp>

#include "engine/commands/command.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/svg/path.h"
#include "engine/history/history_requests.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

// Frame units per path unit, 1 for an extent that is not above `minimum`.
float unitsPerPathUnit(float to, float from, float minimum) { return from > minimum ? to / from : 1.0f; }

// Stretches the bounds of the baseline path over the frame and shifts their top left corner to the
// frame's origin. With left 10, width 50 and a frame 100 wide, the scale is 2 and the offset -20,
// so path x 10 lands on 0 and x 60 on 100. Text that does not parse leaves `out` as the caller
// reset it: scale 1, offset 0.
void textPathMapping(VectorEditTransforms& out, const ecs::Registry& reg, ecs::Entity block, glm::vec2 frameSize) {
  const auto* text = reg.tryGet<designblocks::Text>(block);
  const std::string pathText = text != nullptr && text->baselinePath ? *text->baselinePath : std::string();
  auto parsed = gfx::parseSvgPathData(pathText);
  if (!parsed.hasValue()) return;
  const gfx::Rect b = parsed->bounds();
  // A straight horizontal baseline has bounds of height 0; the minimum gives it a scale of 1 there
  // instead of a division by zero.
  const glm::vec2 scale{unitsPerPathUnit(frameSize.x, b.width(), 1e-6f), unitsPerPathUnit(frameSize.y, b.height(), 1e-6f)};
  out.pathToFrameScale = scale;
  out.pathToFrameOffset = {-b.left * scale.x, -b.top * scale.y};
  // A frame extent of 0 makes the scale 0, which has no inverse, so the way back uses 1.
  out.frameToPathScale = {scale.x != 0.0f ? 1.0f / scale.x : 1.0f, scale.y != 0.0f ? 1.0f / scale.y : 1.0f};
}

template <typename Tag>
bool vectorSubModeOn(ecs::Registry& reg) {
  // Comparing the two iterators tells whether at least one entity carries both tags, without
  // counting them.
  auto view = reg.view<VectorEditTag, Tag>();
  return view.begin() != view.end();
}

}  // namespace

VectorSubModes getVectorSubModes(const entities::SceneEntitiesService& scene) {
  // The views are built from a mutable registry, hence the cast; no component is changed through
  // it.
  auto& reg = const_cast<ecs::Registry&>(scene.registry);
  return {vectorSubModeOn<VectorEditAddModeActive>(reg), vectorSubModeOn<VectorEditDeleteModeActive>(reg),
          vectorSubModeOn<VectorEditBendModeActive>(reg)};
}

ecs::Entity findVectorEditPathBlock(const entities::SceneEntitiesService& scene) {
  auto& reg = const_cast<ecs::Registry&>(scene.registry);
  for (const ecs::Entity e : reg.view<VectorEditTag, VectorEditPathData>()) return e;
  return ecs::nullEntity;
}

// Walks the tag's own storage, whose order decides which of several selected blocks is returned. A
// hidden block is passed over, not treated as the end of the search.
ecs::Entity findSelectedVisibleBlock(const entities::SceneEntitiesService& scene) {
  const auto* selected = scene.registry.findStorage<selection::SelectedTag>();
  if (selected == nullptr) return ecs::nullEntity;
  for (const ecs::Entity e : *selected) {
    if (!scene.registry.allOf<designblocks::HiddenTag>(e)) return e;
  }
  return ecs::nullEntity;
}

// Resolves a start index to a pair of neighbouring nodes, wrapping at the end of a closed contour:
// with 4 nodes, start 3 gives end 0, while the same start in an open contour fails. A closed
// contour of one node yields a segment from that node to itself. `out` is written only on success.
bool getVectorPathSegment(const VectorEditPathData& data, std::int32_t contour, std::int32_t startNode,
                          VectorPathSegment& out) {
  // The sign check on startNode matters because the later comparison with `count` is signed: -1
  // would pass it and then become a huge index in the cast.
  if (contour < 0 || startNode < 0 || static_cast<std::size_t>(contour) >= data.contours.size()) return false;
  const VectorPathContour& c = data.contours[static_cast<std::size_t>(contour)];
  const auto count = static_cast<std::int32_t>(c.nodes.size());
  if (startNode >= count) return false;
  std::int32_t end = startNode + 1;
  if (end >= count) {
    if (!c.closed) return false;
    end = 0;
  }
  out.startNode = &c.nodes[static_cast<std::size_t>(startNode)];
  out.endNode = &c.nodes[static_cast<std::size_t>(end)];
  out.endIndex = end;
  // One control on either end is enough to bend the segment; the end without one then uses its
  // anchor as the control point.
  out.isCurve = out.startNode->hasOutControl || out.endNode->hasInControl;
  return true;
}

const VectorEditTransforms& computeVectorEditTransforms(VectorEditTransforms& out,
                                                        const entities::SceneEntitiesService& scene,
                                                        ecs::Entity block, const VectorEditPathData& data) {
  const auto& reg = scene.registry;
  // The reset lets callers reuse `out`: the text branch may return early and the other one never
  // sets the offset, so old values would otherwise remain.
  out = VectorEditTransforms{};
  glm::vec2 frameSize{0.0f, 0.0f};
  if (const auto* frame = reg.tryGet<designblocks::DesignBlockFrame>(block)) {
    frameSize = {frame->dimensions.x, frame->dimensions.y};
  }
  const ecs::Entity sceneBlock = scene::getSceneOf(scene, block);
  const auto* world = reg.tryGet<scene::LocalToWorld>(block);
  // The world matrix applies first, then the camera. A block without LocalToWorld is treated as if
  // its local space were world space.
  out.localToScreen = scene::getCameraMatrix(scene, sceneBlock, ecs::nullEntity) *
                      (world != nullptr ? world->value : glm::mat4(1.0f));
  out.screenToLocal = types::invertTransform(out.localToScreen);
  // For kind 1 the extents come from the text's baseline path, so data.width and data.height play
  // no part in the mapping.
  if (data.kind == 1) {
    textPathMapping(out, reg, block, frameSize);
    return out;
  }
  // Both directions are computed apart so that each guards its own divisor. Data 100 wide in a
  // frame 200 wide gives 2 and 0.5; a frame of width 0 gives 0 and 1.
  out.pathToFrameScale = {unitsPerPathUnit(frameSize.x, data.width, 0.0f), unitsPerPathUnit(frameSize.y, data.height, 0.0f)};
  out.frameToPathScale = {unitsPerPathUnit(data.width, frameSize.x, 0.0f), unitsPerPathUnit(data.height, frameSize.y, 0.0f)};
  return out;
}

// The fourth component is 0, so the matrix's translation drops out, and the path offset is left
// out for the same reason: a movement has no position. At 2 screen units per local unit and a
// frameToPathScale of 0.5, a move of 10 becomes 5 and then 2.5.
glm::vec2 screenToPathDelta(const VectorEditTransforms& transforms, glm::vec2 delta) {
  const glm::vec4 local = transforms.screenToLocal * glm::vec4(delta.x, delta.y, 0.0f, 0.0f);
  return glm::vec2(local.x, local.y) * transforms.frameToPathScale;
}

glm::vec2 pathToFrame(const VectorEditTransforms& transforms, glm::vec2 point) {
  return point * transforms.pathToFrameScale + transforms.pathToFrameOffset;
}

// The flag decides, not the offset's value: a stored offset is ignored while its flag is false.
glm::vec2 inControlPoint(const VectorPathNode& node) {
  return node.hasInControl ? node.anchor + node.inControl : node.anchor;
}

glm::vec2 outControlPoint(const VectorPathNode& node) {
  return node.hasOutControl ? node.anchor + node.outControl : node.anchor;
}

glm::vec2 pathToScreen(const VectorEditTransforms& transforms, glm::vec2 point) {
  const glm::vec2 q = pathToFrame(transforms, point);
  const glm::vec4 screen = transforms.localToScreen * glm::vec4(q.x, q.y, 0.0f, 1.0f);
  return {screen.x, screen.y};
}

// The end index is stored with the start so that drawSelectedSegment can tell when the path has
// changed under the selection.
bool selectVectorSegment(entities::SceneEntitiesService& scene, ecs::Entity block, const VectorEditPathData& data,
                         std::int32_t contour, std::int32_t startNode) {
  VectorPathSegment segment;
  if (!getVectorPathSegment(data, contour, startNode, segment)) return false;
  scene.registry.emplaceOrReplace<SelectedVectorSegment>(block, SelectedVectorSegment{contour, startNode, segment.endIndex});
  return true;
}

// `side` is written only when true is returned. If both handles of the node are selected, the
// first one in the view decides.
bool findSelectedControlPointSide(const entities::SceneEntitiesService& scene, std::int32_t contour,
                                  std::int32_t node, std::uint8_t& side) {
  auto& reg = const_cast<ecs::Registry&>(scene.registry);
  for (const ecs::Entity e :
       reg.view<VectorControlPointHandleTag, SelectedVectorControlPointTag, VectorNodeIndex, VectorTangentSide>()) {
    const auto& index = reg.get<VectorNodeIndex>(e);
    if (index.contour != contour || index.node != node) continue;
    side = reg.get<VectorTangentSide>(e).side;
    return true;
  }
  return false;
}

ecs::Entity findDeleteKeyEvent(const entities::MainEntitiesService& main) {
  auto& reg = const_cast<ecs::Registry&>(main.registry);
  for (const ecs::Entity e : reg.view<inputs::KeyboardKeyEvent, commands::CommittedTag>()) {
    const auto key = reg.get<inputs::KeyboardKeyEvent>(e).key;
    if (key == inputs::KeyboardKey::Backspace || key == inputs::KeyboardKey::Delete) return e;
  }
  return ecs::nullEntity;
}

void requestVectorEditHistorySnapshot(core::ServiceRegistry& services, ecs::Entity block, const std::string& action) {
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  if (reg.allOf<designblocks::OutOfPageTag>(block)) return;
  markUndoStep(services, block, action);
}

}  // namespace qor::editor
