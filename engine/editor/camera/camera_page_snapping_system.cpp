/*
 * Each pass rebuilds a Carousel from the root scene, its pages and the newest input, then works
 * out the drag, the current page, the clamp and the spring, in that order. What must outlast a
 * pass is kept in components: the drag, the running spring and the zoom limit tag on the camera,
 * the recorded page and the clamp choice on the scene. The order matters, since the clamp and the
 * spring read fields that the drag and page steps fill in. A pass that starts a spring queues one
 * more pass, which takes the spring's first step.
 */
#include "engine/editor/camera/camera_page_snapping_system.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/camera/camera_zoom.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/update_time_service.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/current_page.h"
#include "engine/scene/scene_queries.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using layout::LayoutValue;

// Share of the page width that a drag without a recognised swipe must exceed to turn the page.
// With pages 1000 wide, a drag of 360 turns the page and one of 340 springs back.
constexpr double kSwipeThreshold = 0.35;
// Upper bound of one integration step. After a long gap between updates the spring advances by
// 0.05 at most, which keeps the damping term within 24 * 0.05 = 1.2 times the velocity instead of
// letting it grow with the gap.
constexpr double kMaxStep = 0.05;
constexpr double kMaxSpeed = 4000.0;
// Stiffness and damping belong together: 24 is twice the square root of 144, which is critical
// damping for a unit mass, so the camera settles without swinging around the page centre. Changing
// one without the other loses that.
constexpr double kStiffness = 144.0;
constexpr double kDamping = 24.0;
constexpr float kStackPadding = 400.0f;

// What one pass of the carousel works with.
struct Carousel {
  entities::SceneEntitiesService* entities = nullptr;
  ecs::Entity scene = ecs::nullEntity;
  ecs::Entity stack = ecs::nullEntity;
  ecs::Entity camera = ecs::nullEntity;
  std::vector<ecs::Entity> pages;
  ecs::Entity current = ecs::nullEntity;
  // The camera position as read at the start of the pass. It isn't refreshed when the spring moves
  // the camera.
  double x = 0.0;
  float y = 0.0f;
  bool primaryDown = false;
  // A two-finger pinch of the touch input is in progress.
  bool pinchTouch = false;
  // Set by followCurrentPage before it deselects anything, so a block that loses its selection in
  // this very pass still counts.
  bool nonPageSelected = false;
  bool zoomAtMin = false;
  // The page the drag began on, or the current page when there is no drag.
  ecs::Entity dragPage = ecs::nullEntity;
  double dragStartX = 0.0;
  // True only in the pass that sees the release, which makes it the single pass that may look for
  // a swipe.
  bool dragEnded = false;
};

// Switches the feature off in the shared settings, so later passes return early until something
// turns it on again. The logger is optional, the settings are not.
void disable(core::ServiceRegistry& services, const char* message) {
  if (auto* logger = services.getService<logger::ILoggerService>()) logger->log(logger::LogLevel::Warning, message);
  auto& main = services.get<entities::MainEntitiesService>().registry;
  patchSingletonComponent<settings::QORSettings>(main, [](settings::QORSettings& s) { s.features.pageCarouselEnabled = false; });
}

// The pages, when the scene fits the carousel: all of one size.
std::optional<std::vector<ecs::Entity>> carouselPages(core::ServiceRegistry& services, Carousel& c) {
  auto& reg = c.entities->registry;
  std::vector<ecs::Entity> pages = scene::getAllPages(*c.entities);
  if (pages.empty()) {
    // Without pages the recorded page would name a page that is gone.
    reg.remove<CameraCurrentPage>(c.scene);
    return std::nullopt;
  }
  for (const ecs::Entity p : pages) {
    // A page without a frame ends this pass only. The carousel stays enabled and tries again in
    // the next one, unlike with differing sizes below.
    if (!reg.allOf<db::DesignBlockFrame>(p)) return std::nullopt;
  }
  const glm::vec3 size = reg.get<db::DesignBlockFrame>(pages.front()).dimensions;
  for (const ecs::Entity p : pages) {
    // The comparison is exact and covers all three dimensions, so even a tiny difference in one
    // page switches the carousel off.
    if (!(reg.get<db::DesignBlockFrame>(p).dimensions == size)) {
      disable(services, "All pages in the scene must have the same dimensions. Disabling the page carousel mode.");
      return std::nullopt;
    }
  }
  return pages;
}

// A press stores the current page and camera x in CameraDrag, passes with the button held leave it
// as it is, and the release reads it a last time and removes it. The start values therefore
// survive however many passes the drag takes.
void trackDrag(Carousel& c) {
  auto& reg = c.entities->registry;
  const bool dragging = reg.allOf<CameraDrag>(c.camera);
  c.dragEnded = dragging && !c.primaryDown;
  if (!dragging && c.primaryDown) reg.emplace<CameraDrag>(c.camera, CameraDrag{c.current, c.x});
  const auto* drag = reg.tryGet<CameraDrag>(c.camera);
  c.dragPage = drag != nullptr ? drag->startPage : c.current;
  c.dragStartX = drag != nullptr ? drag->startX : c.x;
  // Comes last because it invalidates drag: the start page and x have to be copied out before
  // this.
  if (!c.primaryDown && drag != nullptr) reg.remove<CameraDrag>(c.camera);
}

// Keeps the selection on the current page and records the page.
void followCurrentPage(Carousel& c) {
  auto& reg = c.entities->registry;
  // Collected first, since removing SelectedTag inside the loop would change the storage that the
  // view is walking.
  std::vector<ecs::Entity> leaving;
  for (const ecs::Entity b : reg.view<selection::SelectedTag, db::DesignBlockTag>()) {
    if (!reg.allOf<db::PageTag>(b)) c.nonPageSelected = true;
    if (scene::pageOf(reg, b) != c.current) leaving.push_back(b);
  }
  for (const ecs::Entity b : leaving) {
    reg.remove<selection::SelectedTag>(b);
    if (!reg.allOf<selection::PreviouslySelectedTag>(b)) reg.emplace<selection::PreviouslySelectedTag>(b);
  }
  const auto* recorded = reg.tryGet<CameraCurrentPage>(c.scene);
  // The flag is false for the first page recorded and true once the page has changed, so a reader
  // can tell the two apart. When the page is the same, the component is left untouched.
  if (recorded == nullptr) {
    reg.emplace<CameraCurrentPage>(c.scene, CameraCurrentPage{c.current, false});
  } else if (recorded->page != c.current) {
    reg.patch<CameraCurrentPage>(c.scene, [&](CameraCurrentPage& p) { p = {c.current, true}; });
  }
}

// Two exclusive tags on the scene hold the state, and a call makes at most one switch. A scene
// with neither tag starts on the stack; if it is zoomed in, the next pass moves it to the page.
// Going back to the stack also needs the button to be up, whereas a held button alone does not end
// stack clamping.
void chooseClamping(Carousel& c, const ClampCameraZoom& zoom, ecs::Entity currentForClamp) {
  auto& reg = c.entities->registry;
  const bool stackClamped = reg.allOf<CameraStackClampedTag>(c.scene);
  const bool pageClamped = reg.allOf<CameraPageClampedTag>(c.scene);
  const auto stackArea = [&] {
    reg.emplaceOrReplace<ClampCameraPosition>(
        c.scene, ClampCameraPosition{{c.stack}, kStackPadding, zoom.screenPaddingTop, kStackPadding,
                                     zoom.screenPaddingBottom, 0.0f, 0.0f, 0.0f, 0.0f});
  };
  if (pageClamped && !c.nonPageSelected && !c.primaryDown && !c.pinchTouch && c.zoomAtMin) {
    reg.remove<CameraPageClampedTag>(c.scene);
    reg.emplace<CameraStackClampedTag>(c.scene);
    stackArea();
  } else if (!stackClamped && !pageClamped) {
    reg.emplace<CameraStackClampedTag>(c.scene);
    stackArea();
  } else if (stackClamped && (c.pinchTouch || c.nonPageSelected || !c.zoomAtMin)) {
    reg.remove<CameraStackClampedTag>(c.scene);
    reg.emplace<CameraPageClampedTag>(c.scene);
    reg.emplaceOrReplace<ClampCameraPosition>(
        c.scene, ClampCameraPosition{{currentForClamp}, zoom.screenPaddingLeft, zoom.screenPaddingTop,
                                     zoom.screenPaddingRight, zoom.screenPaddingBottom, 0.0f, 0.0f, 0.0f, 0.0f});
  }
  // While the page clamp lasts, the paddings follow the zoom request on each pass, but the page
  // stays the one chosen at the switch.
  if (reg.allOf<CameraPageClampedTag>(c.scene)) {
    reg.patch<ClampCameraPosition>(c.scene, [&](ClampCameraPosition& p) {
      p.screenPaddingLeft = zoom.screenPaddingLeft;
      p.screenPaddingTop = zoom.screenPaddingTop;
      p.screenPaddingRight = zoom.screenPaddingRight;
      p.screenPaddingBottom = zoom.screenPaddingBottom;
    });
  }
}

// The page at the position of `page` among the pages moved by `step`,
// within the pages; null when it is not alive.
ecs::Entity pageAt(const Carousel& c, ecs::Entity page, int step) {
  const auto found = std::find(c.pages.begin(), c.pages.end(), page);
  const auto count = static_cast<int>(c.pages.size());
  // Needs at least one page, which carouselPages ensures. Steps stop at the ends: with 3 pages, a
  // step of 1 from index 2 stays at 2. A page that isn't in the list counts as index 3 and so
  // lands on the last page.
  const int index = std::clamp(static_cast<int>(found - c.pages.begin()) + step, 0, count - 1);
  const ecs::Entity at = c.pages[static_cast<std::size_t>(index)];
  return c.entities->registry.valid(at) ? at : ecs::nullEntity;
}

double centreX(const Carousel& c, ecs::Entity page) {
  const auto box = db::DesignBlockUtils::getGlobalBoundingBox(page, *c.entities, false, false);
  return static_cast<double>((box.min.x + box.max.x) * 0.5f);
}

// The x to spring to and the speed to add to the spring, both in the camera's design units and
// direction.
struct Swipe {
  double targetX = 0.0;
  double impulse = 0.0;
};

// A recognised swipe decides by its direction. Without one, the distance dragged decides, and only
// if the current page is still the one the drag began on. If it has changed already, there is no
// swipe and the spring centres the new current page.
std::optional<Swipe> swipeTarget(const Carousel& c, const inputs::InputState& input, float pageWidth) {
  int dir = inputs::getSwipeDirection(input, 0);
  if (dir == 0) {
    if (c.current != c.dragPage || !(pageWidth > 0.0f) ||
        !(std::abs(c.x - c.dragStartX) > kSwipeThreshold * static_cast<double>(pageWidth))) {
      return std::nullopt;
    }
    dir = c.x > c.dragStartX ? 1 : -1;
  }
  // Counted from the page where the drag began, not from the current one, so a flick that has
  // already crossed into the next page turns one page and not two.
  const ecs::Entity target = pageAt(c, c.dragPage, dir);
  if (target == ecs::nullEntity) return std::nullopt;
  Swipe s{centreX(c, target), 0.0};
  const auto& cam = c.entities->registry.get<db::Camera>(c.camera);
  if (cam.zoomLevel > 0.0f && cam.pixelRatio > 0.0f) {
    // Pixels become design units, and the sign flips because dragging to the left moves the camera
    // to the right. A velocity of -1200 at pixel ratio 2 and zoom 1 gives an impulse of 600.
    s.impulse = -static_cast<double>(inputs::getDragVelocity(input, 0)) / (cam.pixelRatio * cam.zoomLevel);
  }
  // An impulse pointing away from the target is dropped, otherwise the camera would first run off
  // in the wrong direction. Within 1e-4 of the target there is no wrong direction and it is kept.
  const bool toward = s.targetX > c.x ? s.impulse >= 0.0 : s.impulse <= 0.0;
  if (!(std::abs(s.targetX - c.x) <= 1e-4 || toward)) s.impulse = 0.0;
  return s;
}

void setCameraX(ecs::Registry& reg, ecs::Entity camera, double x) {
  reg.patch<layout::Position>(camera, [x](layout::Position& p) { p.left = LayoutValue::designUnits(static_cast<float>(x)); });
}

}  // namespace

namespace {

// Starts or advances the spring; true when a new spring wants the next pass.
bool spring(Carousel& c, const std::optional<Swipe>& swipe, double dt) {
  // The presence of CameraPageAnimationRequest tells whether a spring is running. Without one, the
  // target is the swipe's page or else the centre of the current page.
  auto& reg = c.entities->registry;
  const auto* request = reg.tryGet<CameraPageAnimationRequest>(c.camera);
  if (request == nullptr) {
    double targetX = 0.0;
    if (swipe) {
      targetX = swipe->targetX;
    } else {
      const ecs::Entity page = pageAt(c, c.current, 0);
      if (page == ecs::nullEntity) return false;
      targetX = centreX(c, page);
    }
    const double v0 = std::clamp(swipe ? swipe->impulse : 0.0, -kMaxSpeed, kMaxSpeed);
    // A camera already centred and slower than 1 starts no spring; without this check a resting
    // camera would start a new one in every pass.
    if (!(std::abs(targetX - c.x) >= 1e-4 || std::abs(v0) >= 1.0)) return false;
    layout::Position target(static_cast<float>(targetX), c.y);
    reg.emplace<CameraPageAnimationRequest>(
        c.camera, CameraPageAnimationRequest{reg.get<layout::Position>(c.camera), target, 0.0, v0});
    // Nothing has moved yet: the request is only stored, and the queued pass finds it and takes
    // the first step.
    return true;
  }
  // A swipe redirects a running spring and adds its impulse to the speed the spring already has;
  // otherwise the stored target is kept.
  const double targetX = swipe ? swipe->targetX : static_cast<double>(request->targetPosition.left.value);
  double v = request->velocity;
  if (swipe) v = std::clamp(v + swipe->impulse, -kMaxSpeed, kMaxSpeed);
  const double d = c.x - targetX;
  // The new velocity is worked out first and then used for the move. Starting at rest 100 units
  // left of the target with dt 0.016, d is -100, next is 14400 * 0.016 = 230.4, and the camera
  // moves by about 3.7.
  const double next = v + (-kDamping * v - kStiffness * d) * dt;
  if (std::abs(d) >= 0.5 || std::abs(next) >= 1.0) {
    reg.patch<CameraPageAnimationRequest>(c.camera, [&](CameraPageAnimationRequest& r) {
      r.velocity = next;
      r.targetPosition.left = LayoutValue::designUnits(static_cast<float>(targetX));
      // The spring only drives x; the target's top follows the camera's present y.
      r.targetPosition.top = LayoutValue::designUnits(c.y);
      r.elapsed += dt;
    });
    setCameraX(reg, c.camera, c.x + next * dt);
  } else {
    // Closer than 0.5 and slower than 1, the camera is put exactly on the target and the spring
    // ends, rather than creeping on for many passes.
    setCameraX(reg, c.camera, targetX);
    reg.remove<CameraPageAnimationRequest>(c.camera);
  }
  return false;
}

void runCarousel(core::ServiceRegistry& services);

// The next pass advances a spring just started once more, while it handles
// this command; the function holds only the service registry, whose
// command queue it lives in.
void queueNextStep(core::ServiceRegistry& services) {
  services.get<commands::CommandQueue>().defer(commands::ExecuteFunction{[&services] { runCarousel(services); }},
                                               services.get<entities::MainEntitiesService>());
}

bool prepare(core::ServiceRegistry& services, settings::QORSettings& settings, Carousel& c) {
  auto& reg = c.entities->registry;
  c.scene = scene::findRootScene(*c.entities);
  c.stack = scene::findRootStack(*c.entities);
  c.camera = scene::findRootSceneCamera(*c.entities);
  // ClampCameraZoom is required because its paddings feed the clamp areas. These missing parts
  // just skip the pass, whereas a missing stack switches the carousel off.
  if (!reg.valid(c.scene) || !reg.valid(c.camera) || !reg.allOf<ClampCameraZoom>(c.scene)) return false;
  if (!reg.allOf<db::Camera, layout::Position>(c.camera)) return false;
  if (!reg.valid(c.stack)) {
    disable(services,
            "Scene with a root stack is required to run the page carousel mode. Disabling the page carousel mode.");
    return false;
  }
  auto pages = carouselPages(services, c);
  if (!pages) return false;
  c.pages = std::move(*pages);
  c.current = scene::findCurrentPage(*c.entities, designblocks::LaidOutScene::duringPass(reg), c.scene,
                                     settings.camera.safeAreaInsets);
  const auto& position = reg.get<layout::Position>(c.camera);
  c.x = static_cast<double>(position.left.value);
  c.y = position.top.value;
  return true;
}

void runCarousel(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  auto& settings = getSingletonComponent<settings::QORSettings>(main);
  Carousel c;
  c.entities = &services.get<entities::SceneEntitiesService>();
  auto& reg = c.entities->registry;
  // One entity with the tag is enough to pause the carousel. The storage is null when no entity
  // has had the tag yet.
  const auto* paused = reg.findStorage<PageCarouselTemporaryDisabledTag>();
  if (!settings.features.pageCarouselEnabled || (paused != nullptr && !paused->empty())) return;
  const auto& input = getSingletonComponent<inputs::InputState>(main);
  c.primaryDown = inputs::leftButton(inputs::newestEntry(input)) == inputs::ButtonState::Down;
  c.pinchTouch = input.touchGestures.pinch.active && inputs::newestEntry(input).isTouch;
  if (!prepare(services, settings, c)) return;
  trackDrag(c);
  // Being zoomed out is read from the tag of the zoom limit, not by comparing zoom values.
  c.zoomAtMin = reg.allOf<CameraZoomMinClampedTag>(c.camera);
  followCurrentPage(c);
  const ClampCameraZoom zoom = reg.get<ClampCameraZoom>(c.scene);
  chooseClamping(c, zoom, c.current);
  const auto* time = services.getService<transitions::UpdateTimeService>();
  // Without a time service the step is 0 and a started spring stays where it is.
  const double dt = std::min(time != nullptr ? time->deltaTime : 0.0, kMaxStep);
  // The carousel snaps only zoomed out with nothing but pages selected,
  // while no finger or button is down.
  if (c.pinchTouch || c.primaryDown || c.nonPageSelected || !c.zoomAtMin) {
    // Touching or zooming in stops the spring where it stands; a later pass starts a new one from
    // there.
    reg.remove<CameraPageAnimationRequest>(c.camera);
    return;
  }
  const float pageWidth = reg.get<db::DesignBlockFrame>(c.pages.front()).dimensions.x;
  const std::optional<Swipe> swipe = c.dragEnded ? swipeTarget(c, input, pageWidth) : std::nullopt;
  if (spring(c, swipe, dt)) queueNextStep(services);
}

}  // namespace

void CameraPageSnappingSystem::update(core::ServiceRegistry& registry) const { runCarousel(registry); }

}  // namespace qor::editor
