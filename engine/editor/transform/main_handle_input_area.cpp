/*
 * Sets the screen area in which the pointer grabs the main transform handle, for pages and for
 * text that overflows its frame. The page step runs first and writes or removes the area's
 * position; the text step then writes position and size when the hit geometry sticks out, or
 * removes the size. Components from an earlier target would otherwise linger on the handle, so
 * both steps also clear what no longer applies.
 */
#include "engine/editor/transform/main_handle_input_area.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/editor/transform/followed_frame.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/path.h"
#include "engine/hittest/hit_geometry.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// The height of a page's title strip, in pixels.
constexpr float kTitleStrip = 24.0f;

bool titleStripShown(const entities::SceneEntitiesService& entities, const settings::QORSettings& settings) {
  if (!settings.page.title.show) return false;
  const ecs::Entity root = scene::findRootScene(entities);
  // The root may be the null entity, so it is checked before its props are read.
  const auto* props = entities.registry.valid(root) ? entities.registry.tryGet<db::SceneProps>(root) : nullptr;
  return props != nullptr && props->layout == types::SceneLayout::Free;
}

void placePageInputArea(entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                        ecs::Entity mainHandle, const FollowedFrame& f, const MainHandleInput& input) {
  auto& reg = entities.registry;
  const bool strip = titleStripShown(entities, settings);
  // Holding the command key gives the page body back to the handle for as long as it is held.
  const bool marquee = settings.page.marqueeSelectOnBodyDrag && !input.commandHeld;
  if (!strip && !marquee) {
    reg.remove<HandleInputAreaScreenPosition>(mainHandle);
    return;
  }
  // Up in block space, mapped to the screen, so the strip turns with a rotated page.
  const glm::vec2 rawUp = f.direction(0.0f, -1.0f);
  const float length = glm::length(rawUp);
  // A page collapsed to zero scale has no direction; screen up stands in and avoids dividing by
  // zero.
  const glm::vec2 up = length > 0.0f ? rawUp / length : glm::vec2(0.0f, -1.0f);
  const float t = kTitleStrip * input.pixelRatio;
  glm::vec2 centre = f.centre;
  // Stays zero when the marquee owns the body and no strip is shown, leaving the handle without an
  // area.
  glm::vec2 size{0.0f};
  if (strip && !marquee) {
    // The page and its title strip.
    centre += t * 0.5f * up;
    // An upright page of 400 by 300 centred at (200, 150) with a strip of 24 gives centre (200,
    // 138) and size (400, 324), covering y from -24 to 300.
    size = {f.size.x, f.size.y + t};
  } else if (strip) {
    // The title strip alone: the body belongs to the marquee.
    centre += (t * 0.5f + f.size.y * 0.5f) * up;
    // For the same page the centre is (200, -12) and the size (400, 24), from y -24 to 0, just
    // above the page.
    size = {f.size.x, t};
  }
  reg.emplaceOrReplace<HandleInputAreaScreenPosition>(mainHandle, HandleInputAreaScreenPosition{centre});
  reg.emplaceOrReplace<HandleScreenDimensions>(mainHandle, HandleScreenDimensions{size});
}

// The box of every filled area and path of the hit geometry, in block
// space; empty (max not above min) when there is none.
void hitGeometryBounds(const hittest::HitTestData& data, glm::vec2& lo, glm::vec2& hi) {
  lo = glm::vec2(0.0f);
  hi = glm::vec2(0.0f);
  bool any = false;
  const auto add = [&](float left, float top, float right, float bottom) {
    // The first box replaces the zero start instead of joining it; otherwise a box from (5, 5) to
    // (9, 9) would stretch to the origin.
    lo = any ? glm::min(lo, glm::vec2(left, top)) : glm::vec2(left, top);
    hi = any ? glm::max(hi, glm::vec2(right, bottom)) : glm::vec2(right, bottom);
    any = true;
  };
  for (const hittest::HitTestArea& a : data.areas) {
    // Areas still at their default value are unset and must not widen the box.
    if (a != hittest::HitTestArea{}) add(a.left, a.top, a.right, a.bottom);
  }
  for (const auto* path : {data.shapePath.get(), data.strokePath.get()}) {
    if (path == nullptr || path->isEmpty()) continue;
    const gfx::Rect b = path->bounds();
    add(b.left, b.top, b.right, b.bottom);
  }
}

void placeTextInputArea(core::ServiceRegistry& services, ecs::Entity mainHandle, ecs::Entity target,
                        const FollowedFrame& f) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  // Other kinds of block get no geometry and fall through to the removal at the end.
  const auto* data = reg.allOf<db::Text>(target) ? hittest::textHitGeometryInPass(services, target) : nullptr;
  if (data != nullptr) {
    glm::vec2 min;
    glm::vec2 max;
    hitGeometryBounds(*data, min, max);
    const bool filled = max.x > min.x && max.y > min.y;
    const bool outside = min.x < 0.0f || min.y < 0.0f || max.x > f.w || max.y > f.h;
    if (filled && outside) {
      // The area joins frame and geometry, so the frame itself stays grabbable. A frame of 100 by
      // 40 with geometry from (-10, 0) to (100, 60) gives the middle (45, 30) and, at scale 2, a
      // size of (220, 120).
      const glm::vec2 lo = glm::min(min, glm::vec2(0.0f));
      const glm::vec2 hi = glm::max(max, glm::vec2(f.w, f.h));
      const glm::vec2 mid = (lo + hi) * 0.5f;
      reg.emplaceOrReplace<HandleInputAreaScreenPosition>(mainHandle, HandleInputAreaScreenPosition{f.point(mid.x, mid.y)});
      reg.emplaceOrReplace<HandleInputAreaScreenDimensions>(mainHandle,
                                                            HandleInputAreaScreenDimensions{f.scale * (hi - lo)});
      return;
    }
  }
  // Only the size goes: the position may just have been written for a page.
  reg.remove<HandleInputAreaScreenDimensions>(mainHandle);
}

}  // namespace

void placeMainHandleInputArea(core::ServiceRegistry& services, const settings::QORSettings& settings,
                              ecs::Entity mainHandle, ecs::Entity target, const FollowedFrame& frame,
                              const MainHandleInput& input) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  if (scene.registry.allOf<db::PageTag>(target)) {
    placePageInputArea(scene, settings, mainHandle, frame, input);
  } else {
    scene.registry.remove<HandleInputAreaScreenPosition>(mainHandle);
  }
  // Has to follow the branch above, which would otherwise remove the position written for a text.
  placeTextInputArea(services, mainHandle, target, frame);
}

}  // namespace qor::editor
