/*
 * Turns queued pinch, pan and rotate events into edits of one block or moves of the scene camera.
 * Each pass folds the events into increments, reads what the selection permits, routes a pinch to
 * a block or the camera, and then applies the increments; the step that consumes an increment sets
 * it to zero. GesturePass carries the decisions of a single pass, while the touch gestures in the
 * input state keep what must outlast it, such as the mode and the captured start zoom and
 * rotation. Permissions have to be read before routing, and routing has to come before applying,
 * because each reads what the one before wrote.
 */
#include "engine/editor/touch/touch_gestures_system.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/mat2x2.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fit.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/camera/camera_zoom.h"
#include "engine/designblocks/base/allowed_interactions.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/ecs/tag_switch.h"
#include "engine/editor/crop/crop_edit_mode.h"
#include "engine/editor/touch/single_finger_touch.h"
#include "engine/editor/touch/touch_event_processor.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/history/history_requests.h"
#include "engine/layout/scale_fill.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/operations/movement_constraint_limits.h"
#include "engine/operations/selection_replacement.h"
#include "engine/scene/current_page.h"
#include "engine/scene/scene_queries.h"
#include "engine/snapping/pixel_snapping.h"
#include "engine/snapping/rotation_snapping.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using settings::PinchGestureAction;
using Mode = TouchGestureMode;
using events::GestureState;

// Finger distances below 15 screen units count as 15.
constexpr float kMinimumSquaredSpread = 225.0f;

// What one pass decides, besides the input state it writes.
struct GesturePass {
  core::ServiceRegistry& services;
  entities::SceneEntitiesService& scene;
  // The frames as this pass has laid them out so far.
  designblocks::LaidOutScene laidOut;
  const settings::QORSettings& settings;
  inputs::InputState& input;
  TouchIncrements inc;
  // Whether a gesture was already under way before this pass folded its events; when false,
  // running pointer interactions are ended first.
  bool wasActive = false;
  Mode prevMode = Mode::None;
  Mode mode = Mode::None;
  bool transformMode = false;
  std::vector<ecs::Entity> selection;  // selected, neither hidden nor out of the playback frame
  // Starts as the first selected block; routing a Dynamic pinch may replace it with the block
  // under the fingers.
  ecs::Entity target = ecs::nullEntity;
  bool overBlock = false;
  bool mayMove = false;
  bool mayResize = false;
  bool mayRotate = false;
  bool mayCrop = false;
  // Crop mode with an attached selection. Unlike the transform permissions, it does not ask for
  // the blocks to be unlocked.
  bool cropGesture = false;
};

// A NaN counts as a change.
bool changes(float v) { return !(v == 0.0f); }
bool changes(glm::vec2 v) { return changes(v.x) || changes(v.y); }

bool anyActive(const inputs::TouchGestures& g) { return g.pinch.active || g.rotate.active || g.pan.active; }

// Permissions are the intersection over the selection: with two blocks of which one forbids
// rotation, mayRotate is false for both. An empty selection leaves every flag in `all` true, so it
// is transformGesture that keeps move, resize and rotate off in that case.
void readPermissions(GesturePass& p, const std::string& editMode) {
  const auto& reg = p.scene.registry;
  p.transformMode = editMode == kTransformEditModeId;
  const bool cropMode = editMode == kCropEditModeId;
  for (const ecs::Entity e : const_cast<ecs::Registry&>(reg).view<selection::SelectedTag>()) {
    if (!reg.anyOf<db::HiddenTag, db::ExcludedInCurrentPlaybackFrameTag>(e)) p.selection.push_back(e);
  }
  bool attached = true;
  bool unlocked = true;
  db::AllowedInteractions all{true, true, true, true, true};
  for (const ecs::Entity e : p.selection) {
    attached = attached && reg.allOf<scene::SceneRef>(e);
    unlocked = unlocked && !reg.allOf<db::TransformLockedTag>(e);
    const auto a = db::DesignBlockUtils::getAllowedInteractions(p.scene, p.settings, e);
    all.crop = all.crop && a.crop, all.move = all.move && a.move;
    all.resize = all.resize && a.resize, all.rotate = all.rotate && a.rotate;
  }
  const bool some = !p.selection.empty();
  p.cropGesture = cropMode && some && attached;
  const bool transformGesture = p.transformMode && some && attached && unlocked;
  p.target = some ? p.selection.front() : ecs::nullEntity;
  p.mayMove = all.move && transformGesture;
  // When dragging a page's body draws a marquee, a pan must not move the page as well. Only the
  // first selected entity is looked at.
  if (p.mayMove && reg.allOf<db::PageTag>(p.target)) p.mayMove = !p.settings.page.marqueeSelectOnBodyDrag;
  p.mayResize = all.resize && transformGesture;
  p.mayRotate = all.rotate && transformGesture;
  // Stays true for an empty selection, so it means something only together with cropGesture.
  p.mayCrop = all.crop;
}

// The outermost group holding `c` below its page.
ecs::Entity outermostGroup(const ecs::Registry& reg, ecs::Entity c) {
  // Walks up until the parent is a page, a scene or no longer valid. Parents that are not groups
  // are passed through rather than ending the walk: a block in group A inside group B gives B, and
  // a block in no group gives itself.
  ecs::Entity result = c;
  for (ecs::Entity at = c; const auto* parent = reg.tryGet<scene::Parent>(at);) {
    const ecs::Entity up = parent->value;
    if (!reg.valid(up) || reg.anyOf<db::PageTag, scene::SceneTag>(up)) break;
    const auto* type = reg.tryGet<db::DesignBlockType>(up);
    if (type != nullptr && type->key == db::kGroupTypeKey) result = up;
    at = up;
  }
  return result;
}

// A pinch over an unselected block selects it, to scale it.
void pickBlockUnderPinch(GesturePass& p, glm::vec2 mid) {
  auto& reg = p.scene.registry;
  const ecs::Entity root = scene::findRootScene(p.scene);
  if (root == ecs::nullEntity) return;
  // Blocks are looked up below the current page; without one, only a Free layout falls back to the
  // whole scene.
  ecs::Entity parent = scene::findCurrentPage(p.scene, p.laidOut, root, p.settings.camera.safeAreaInsets);
  const auto* props = reg.tryGet<db::SceneProps>(root);
  if (parent == ecs::nullEntity && props != nullptr && props->layout == types::SceneLayout::Free) parent = root;
  if (parent == ecs::nullEntity) return;
  const bool hierarchical = p.settings.doubleClickSelectionMode == settings::DoubleClickSelectionMode::Hierarchical;
  for (ecs::Entity c : scene::findBlocksAtScreenPoint(p.scene, p.laidOut, parent, mid)) {
    // The swap to the group comes before the checks below, so the permissions and lock of the
    // group count, not those of the block that was hit.
    if (hierarchical) c = outermostGroup(reg, c);
    const auto allowed = db::DesignBlockUtils::getAllowedInteractions(p.scene, p.settings, c);
    if (!allowed.resize || reg.allOf<db::TransformLockedTag>(c) || !reg.allOf<scene::SceneRef>(c)) continue;
    // Collected first, because removing the tag inside the loop would change the storage the view
    // is walking.
    std::vector<ecs::Entity> edited;
    for (const ecs::Entity e : reg.view<TransformIsBeingEditedTag>()) edited.push_back(e);
    for (const ecs::Entity e : edited) reg.remove<TransformIsBeingEditedTag, PositionIsBeingEditedTag>(e);
    selection::deselectAllExcept(p.scene, {});
    ecs::setTag<selection::SelectedTag>(reg, c, true);
    p.target = c;
    // The selection was replaced after the permissions had been read, so they are set again here
    // for the new target. Resizing was checked above.
    p.mayMove = allowed.move, p.mayResize = true, p.mayRotate = allowed.rotate;
    // Remembered across passes so that update can drop this selection again once the gestures have
    // ended.
    p.input.touchGestures.pinch.selectedByGesture = true;
    p.overBlock = true;
    return;
  }
}

// Whether the fingers of the pinch are over a block: for Auto the target,
// for Dynamic a selected block or one the pinch then selects.
void routePinch(GesturePass& p) {
  const auto& pinch = p.input.touchGestures.pinch;
  if (!pinch.active) return;
  // Taken from the points where the fingers came down, so the tested point stays put while they
  // spread. Starts at (100, 100) and (300, 200) give (200, 150) throughout the pinch.
  const glm::vec2 mid = (pinch.startPoint0 + pinch.startPoint1) * 0.5f;
  const PinchGestureAction action = p.settings.touch.pinchAction;
  if (action == PinchGestureAction::Auto) {
    // Without permission to resize, overBlock stays false and the pinch goes to the camera.
    if (p.mayResize) p.overBlock = scene::isScreenPointInBlock(p.scene, p.laidOut, p.target, mid);
    return;
  }
  if (action != PinchGestureAction::Dynamic) return;
  if (p.mayResize) {
    // The first hit in selection order wins, which may be another block than the default target.
    const auto over = std::find_if(p.selection.begin(), p.selection.end(), [&](ecs::Entity e) {
      return scene::isScreenPointInBlock(p.scene, p.laidOut, e, mid);
    });
    if (over != p.selection.end()) {
      p.target = *over, p.overBlock = true;
      return;
    }
  }
  // Reached when no resizable selected block lies under the fingers; picking a new block belongs
  // to transform mode alone.
  if (p.transformMode) pickBlockUnderPinch(p, mid);
}

// The ratio of the finger distance now to that of the last pass.
float pinchFactor(glm::vec2 spread, glm::vec2 delta) {
  // Taking the delta off gives the earlier spread. A spread of (200, 0) with delta (50, 0) was
  // (150, 0), so the factor is 200 / 150, about 1.33. Going from 12 to 9 units apart gives 1,
  // since both count as 15; this also rules out a division by zero.
  const glm::vec2 before = spread - delta;
  return std::sqrt(std::max(glm::dot(spread, spread), kMinimumSquaredSpread) /
                   std::max(glm::dot(before, before), kMinimumSquaredSpread));
}

void scaleTarget(GesturePass& p, const db::DesignBlockFrame& frame, float s) {
  auto& reg = p.scene.registry;
  const ecs::Entity t = p.target;
  ecs::setTag<PositionIsBeingEditedTag>(reg, t, true);
  ecs::setTag<TransformIsBeingEditedTag>(reg, t, true);
  const glm::vec2 position(frame.origin);
  const glm::vec2 size(frame.dimensions);
  // The movement constraint may reduce the requested factor. The same factor goes in for both axes
  // and x is read back, so the block scales uniformly about its centre.
  const float limited =
      limitScaleToMovementConstraint(p.scene, p.laidOut, t, glm::vec2(0.5f), position, size, true, glm::vec2(s)).x;
  const bool round = snapping::isPixelSnappingEnabled(p.scene, db::DesignBlockUtils::getSceneOfBlock(p.scene, t), false);
  layout::scale(p.scene, p.services.get<db::DesignBlocksRegistry>(), t, size * 0.5f, true, round, limited);
}

void moveTarget(GesturePass& p, glm::vec2 screenDelta) {
  auto& reg = p.scene.registry;
  const ecs::Entity t = p.target;
  ecs::setTag<PositionIsBeingEditedTag>(reg, t, true);
  const ecs::Entity sceneBlock = db::DesignBlockUtils::getSceneOfBlock(p.scene, t);
  // Maps the space of the target's parent to the screen. The inverse is cut down to its 2 by 2
  // part below, because a delta must not pick up the translation: at a camera scale of 2 with
  // untransformed ancestors, 10 screen units become 5.
  const glm::mat4 m = scene::getCameraMatrix(p.scene, sceneBlock, scene::findCameraOfScene(p.scene, sceneBlock)) *
                      scene::getAncestorWorldMatrix(p.scene, t);
  const glm::vec2 v =
      limitMoveToMovementConstraint(p.scene, p.laidOut, t, glm::mat2(types::invertTransform(m)) * screenDelta);
  layout::moveBy(p.scene, t, v, snapping::isPixelSnappingEnabled(p.scene, sceneBlock, false));
}

void rotateTarget(GesturePass& p) {
  auto& reg = p.scene.registry;
  const ecs::Entity t = p.target;
  auto& rotate = p.input.touchGestures.rotate;
  ecs::setTag<TransformIsBeingEditedTag>(reg, t, true);
  // The starting angle is captured once and the total rotation added to it, so snapping in one
  // pass does not feed into the next. A start of 0.5 with 0.3 applied asks for 0.8, whatever angle
  // the block was snapped to in between.
  if (!rotate.startBlockRotationCaptured) {
    const auto* angle = reg.tryGet<scene::EulerRotation>(t);
    rotate.startBlockRotation = angle != nullptr ? angle->value.z : 0.0f;
    rotate.startBlockRotationCaptured = true;
  }
  // Tells the snapping that this is the last step, also when the rotation is already inactive by
  // the time its final increment arrives.
  const bool finish = !rotate.active || rotate.state == GestureState::Ended;
  snapping::setRotationWithSnapping(t, finish, p.scene, p.settings, reg.allOf<db::SyncRotationInteractionWithSiblingsTag>(t),
                                    rotate.startBlockRotation + rotate.appliedRotation);
}

void applyToBlock(GesturePass& p) {
  auto& reg = p.scene.registry;
  auto& inc = p.inc;
  if (p.target == ecs::nullEntity || !reg.valid(p.target) || !reg.allOf<db::DesignBlockFrame>(p.target)) return;
  // A copy, so the scaling works from the frame as it was before this pass edits the block.
  const db::DesignBlockFrame frame = reg.get<db::DesignBlockFrame>(p.target);
  // Computed before either branch below clears pinchDelta, from which it is derived.
  const float s = pinchFactor(p.input.touchGestures.pinch.currentSpread, inc.pinchDelta);
  if (p.mayResize && changes(inc.pinchDelta)) {
    scaleTarget(p, frame, s);
    inc.pinchDelta = glm::vec2(0.0f);
  }
  // Zooming the content of a crop needs the Scale action; under the other pinch actions the crop
  // is left alone. A pinch already spent on resizing the block has a zero delta here and does
  // nothing more.
  const bool cropPinch = p.settings.touch.pinchAction == PinchGestureAction::Scale && p.cropGesture && p.mayCrop;
  if (cropPinch && changes(inc.pinchDelta)) {
    ecs::setTag<CropEditTag>(reg, p.target, true);
    ecs::setTag<CropIsBeingEditedTag>(reg, p.target, true);
    adjustCropToFillFrame(p.services, p.scene, p.laidOut, p.target, true, s, -1.0f, 1000.0f);
    inc.pinchDelta = glm::vec2(0.0f);
  }
  if (p.mayMove && changes(inc.panDelta)) {
    moveTarget(p, inc.panDelta);
    inc.panDelta = glm::vec2(0.0f);
  }
  // With another rotate action or without permission the increment stays unapplied.
  if (p.settings.touch.rotateAction == settings::RotateGestureAction::Rotate && p.mayRotate && changes(inc.rotateDelta)) {
    rotateTarget(p);
    inc.rotateDelta = 0.0f;
  }
}

// Zooms about the pinch centre, measured from the zoom the pinch began
// with, and pans so that the content follows the fingers.
void applyToCamera(GesturePass& p) {
  auto& reg = p.scene.registry;
  auto& inc = p.inc;
  // A rotation alone leaves the camera as it is.
  if (!changes(inc.pinchDelta) && !changes(inc.panDelta)) return;
  const ecs::Entity camera = scene::findRootSceneCamera(p.scene);
  if (camera == ecs::nullEntity || !reg.allOf<db::Camera, layout::Position>(camera)) return;
  auto& pinch = p.input.touchGestures.pinch;
  const float z = reg.get<db::Camera>(camera).zoomLevel;
  if (!pinch.startZoomCaptured) pinch.startZoom = z, pinch.startZoomCaptured = true;
  // The second argument makes the earlier spread equal the initial one, so the factor covers the
  // whole pinch and not just this pass. With an initial spread of (100, 0), a current one of (150,
  // 0) and a start zoom of 2, the zoom becomes 3. A pan without a pinch change keeps the present
  // zoom.
  const float zoom = changes(inc.pinchDelta) ? pinch.startZoom * pinchFactor(pinch.currentSpread, pinch.currentSpread - pinch.initialSpread) : z;
  db::DesignBlockUtils::zoomCameraAboutPoint(p.scene, camera, inc.pinchCentroid, inc.panDelta, zoom);
  inc.pinchDelta = inc.panDelta = glm::vec2(0.0f);
}

void applyIncrements(GesturePass& p) {
  if (!changes(p.inc.rotateDelta) && !changes(p.inc.panDelta) && !changes(p.inc.pinchDelta)) return;
  auto& g = p.input.touchGestures;
  // Once two fingers have an effect, the single-finger contact is over, so both do not act on the
  // same touch.
  if (g.singlePointContact.active) g.singlePointContact.active = false, g.singlePointContact.state = GestureState::Ended;
  // The mode is chosen once and then kept, so a gesture does not jump between block and camera
  // halfway.
  if (p.mode == Mode::None) {
    const PinchGestureAction action = p.settings.touch.pinchAction;
    // Auto and Dynamic fall back to the camera when the fingers are not over a suitable block. A
    // rotation on its own still goes to the block, since the camera needs an active pinch or pan.
    const bool unrouted = (action == PinchGestureAction::Auto || action == PinchGestureAction::Dynamic) && !p.overBlock;
    const bool camera = (g.pinch.active || g.pan.active) && (action == PinchGestureAction::Zoom || unrouted);
    p.mode = camera ? Mode::Camera : Mode::Block;
  }
  if (p.mode == Mode::Block) applyToBlock(p);
  if (p.mode == Mode::Camera) applyToCamera(p);
}

}  // namespace

namespace {

template <typename T>
void untagRoot(ecs::Registry& reg, ecs::Entity root) {
  if (root != ecs::nullEntity && reg.valid(root) && reg.allOf<T>(root)) reg.remove<T>(root);
}

// Folds the touch events, then either follows the two-finger gestures
// (routing a pinch, ending the pointer interactions a gesture takes over)
// or the single finger; then applies the increments.
void followGestures(GesturePass& p, const std::string& editMode) {
  auto& reg = p.scene.registry;
  auto& g = p.input.touchGestures;
  // Has to come first: the routing reads the selection, the target and mayResize.
  readPermissions(p, editMode);
  routePinch(p);
  const bool ended = p.inc.pinchEnded || p.inc.panEnded || p.inc.rotateEnded;
  if (anyActive(g)) {
    if (p.overBlock) {
      // Only on the first pass of a gesture; later passes must not end interactions again.
      if (!p.wasActive) endActiveInteractions(p.input, p.scene);
      p.mode = Mode::Block;
    } else {
      const ecs::Entity root = scene::findRootScene(p.scene);
      // Set for each active gesture that was not routed to a block; update takes the tag off once
      // none is active.
      if (root != ecs::nullEntity && reg.valid(root)) ecs::setTag<MultiTouchGestureActiveTag>(reg, root, true);
      // Both statements belong to the condition: a new gesture starts without a mode, and
      // applyIncrements picks one.
      if (!p.wasActive) endActiveInteractions(p.input, p.scene), p.mode = Mode::None;
    }
    applyIncrements(p);
  } else if (ended) {
    if (!p.wasActive) endActiveInteractions(p.input, p.scene), p.mode = Mode::None;
    applyIncrements(p);
  } else if (p.input.changed) {
    if (p.settings.touch.singlePointPanning) trackSinglePointPan(p.input, p.scene);
    p.mode = trackSinglePointContact(p.input);
  }
}

}  // namespace

void TouchGesturesSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>();
  auto& input = getSingletonComponent<inputs::InputState>(main.registry);
  auto& g = input.touchGestures;
  const bool changed = input.changed;
  const bool lastIsTouch = input.history.back().isTouch;
  GesturePass p{registry, scene, designblocks::LaidOutScene::duringPass(scene.registry),
                getSingletonComponent<settings::QORSettings>(main.registry), input};
  // A gesture goes on from the last pass unless pointer input of another
  // kind came in between; a host may send the gestures without any.
  p.wasActive = (lastIsTouch || !changed) && anyActive(g);
  p.prevMode = p.mode = g.mode;
  TouchEventProcessor processor(main);
  const bool pinches = ecs::anyWith<events::TouchPinchEvent>(main.registry);
  const bool pans = ecs::anyWith<events::TouchPanEvent>(main.registry);
  const bool rotations = ecs::anyWith<events::TouchRotateEvent>(main.registry);
  if (pinches) processor.processTouchPinchEvents(p.inc);
  if (pans) processor.processTouchPanEvents(p.inc);
  if (rotations) processor.processTouchRotateEvents(p.inc);
  const bool events = pinches || pans || rotations;
  // With changed input, a pass goes on for gesture events or a touch; without it, only for gesture
  // events. A plain mouse move stops here.
  if (!(changed ? events || lastIsTouch : events)) return;
  // The folding patched the input state: the reference still names it.
  followGestures(p, getSingletonComponent<EditorState>(main.registry).editMode);
  auto& reg = scene.registry;
  if (!anyActive(g)) untagRoot<MultiTouchGestureActiveTag>(reg, scene::findRootScene(scene));
  const bool ended = p.inc.pinchEnded || p.inc.panEnded || p.inc.rotateEnded;
  // Lifting out of a pinch while a pan goes on does not close the gesture; all three have to read
  // Ended.
  const bool allEnded = g.pinch.state == GestureState::Ended && g.rotate.state == GestureState::Ended &&
                        g.pan.state == GestureState::Ended;
  // Asking for an end event in this pass as well keeps later passes from closing the gesture again
  // while the states still read Ended.
  if (ended && allEnded) {
    if (p.mode == Mode::Block) {
      endActiveInteractions(input, scene);
      // Pointer input asks for the step it marks; a gesture sent alone asks
      // for it here, or it would join the next step recorded.
      requestHistorySnapshot(registry);
    }
    if (g.pinch.selectedByGesture) selection::deselectAllExcept(scene, {}), g.pinch.selectedByGesture = false;
    // Clearing the stored mode lets the next gesture choose between block and camera afresh.
    g.mode = Mode::None;
  } else if (p.mode != p.prevMode) {
    g.mode = p.mode;
  }
  // The gestures were written through a plain reference, so an empty patch follows to put the
  // change through the registry.
  patchSingletonComponent<inputs::InputState>(main.registry, [](inputs::InputState&) {});
}

}  // namespace qor::editor
