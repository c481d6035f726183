/*
 * Draws the editor's gizmo entities over the scene and destroys them again on request. Each gizmo
 * hangs on a parent entity whose world matrix places it; without a live parent it is skipped. One
 * pass object per render call holds the matrices, and its methods draw either in screen pixels,
 * with points projected first, or in the parent's own units under the canvas's current transform.
 * Stacking follows call order: ordinary gizmos, text, handles, then the snapping guides on top.
 * Clearing removes whole entities but spares the layout grid's lines.
 */
#include "engine/render/gizmo_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/pathops/dash_effect.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/rrect.h"
#include "engine/gfx/text/typeface.h"
#include "engine/hittest/hit_geometry.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/render/color_resolution.h"
#include "engine/render/handle_drawing.h"
#include "engine/resources/typeface_cache.h"
#include "engine/types/value_types.h"

namespace qor::scene {

namespace {

using designblocks::HiddenTag;
using snapping::SnappingGizmoSource;

// The 2D form of a 4x4 matrix: rows and columns 0, 1 and 3.
gfx::Matrix to2D(const glm::mat4& m) {
  // glm indexes the column first while the arguments here run row by row, so the x translation
  // m[3][0] comes third. Dropping z loses nothing for points in the plane z = 0.
  return gfx::Matrix::makeAll(m[0][0], m[1][0], m[3][0], m[0][1], m[1][1], m[3][1], m[0][3], m[1][3], m[3][3]);
}

// Gizmo colours are resolved without a spot colour registry.
gfx::Color4f colorOf(const types::Color& color) { return render::resolveColor(color, nullptr); }

// UTF-8 to code points; a malformed sequence becomes U+FFFD and decoding
// goes on after its first byte.
std::u32string decodeUtf8(const std::string& text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t c = 0;
    if (byte < 0x80) {
      length = 1;
      c = byte;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2;
      c = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      c = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      c = byte & 0x07;
    }
    // A length of 0 means that the byte cannot start a sequence. The length test also keeps the
    // loop below from reading past the end of a cut-off text.
    bool valid = length > 0 && i + std::size_t(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
      valid = (next & 0xC0) == 0x80;
      // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      c = (c << 6) | (next & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by that length. It rejects overlong
    // forms: C0 80 decodes to 0, which is below 0x80. Surrogates and values above 0x10FFFF are
    // rejected as well.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && c >= kSmallest[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    out.push_back(valid ? c : U'\uFFFD');
    // Stepping one byte after an error keeps good text behind it: C3 41 becomes U+FFFD followed by
    // the letter A.
    i += valid ? std::size_t(length) : 1;
  }
  return out;
}

// One call's matrices and shared state.
class GizmoPass {
 public:
  GizmoPass(core::ServiceRegistry& services, const designblocks::Camera& camera, const glm::mat4& view,
            gfx::Canvas& canvas, const GizmoRenderParams& params)
      : services_(services),
        scene_(services.get<entities::SceneEntitiesService>()),
        camera_(camera),
        canvas_(canvas),
        params_(params) {
    const float w = camera.resolution.width;
    const float h = camera.resolution.height;
    const float z = camera.zoomLevel;
    // Scales by the zoom and moves the view's origin to the middle of the resolution. At 800 x 600
    // and zoom 2 the view point (10, -5) lands on (420, 290). The entries for z do not reach the x
    // and y that toScreen returns.
    glm::mat4 c(1.0f);
    c[0][0] = z;
    c[1][1] = z;
    c[2][2] = 0.0020002f;
    c[3][0] = w / 2.0f;
    c[3][1] = h / 2.0f;
    c[3][2] = -1.0002f;
    worldToScreen_ = c * view;
    // The offset is added before the scaling: with an offset of 10 and a render scale of 2, x =
    // 100 lands on 220.
    screenCanvas_ = gfx::Matrix::scale(params.renderScale, params.renderScale) *
                    gfx::Matrix::translate(params.viewportOffset.x, params.viewportOffset.y);
  }

  // The parent's world matrix, or null when the parent is not a live
  // entity with one.
  const glm::mat4* parentMatrix(ecs::Entity gizmo) const {
    // The returned pointer leads into the registry's component storage, so it is meant for
    // immediate use and must not be kept across changes to LocalToWorld components.
    const auto& registry = scene_.registry;
    const auto* parent = registry.tryGet<GizmoParent>(gizmo);
    if (parent == nullptr || !registry.valid(parent->entity)) return nullptr;
    const auto* world = registry.tryGet<LocalToWorld>(parent->entity);
    return world != nullptr ? &world->value : nullptr;
  }

  // The result is in camera pixels, without viewport offset and render scale. Those come from the
  // matrix that beginScreen sets, so such points belong between beginScreen and end.
  glm::vec2 toScreen(const glm::mat4& parent, glm::vec2 p) const {
    const glm::vec4 s = worldToScreen_ * parent * glm::vec4(p.x, p.y, 0.0f, 1.0f);
    return {s.x, s.y};
  }

  // Screen pixels per parent-local unit along the parent's x axis.
  float screenScale(const glm::mat4& parent) const {
    // The w of 0 leaves out translation. A parent scaled by 2 under an unscaled view at zoom 1.5
    // gives 3. The view comes from the params here, while toScreen uses the one given to the
    // constructor, so both must scale alike for stroke widths to match.
    const glm::vec4 axis = params_.viewMatrix * glm::vec4(glm::vec3(parent[0]), 0.0f);
    return glm::length(glm::vec3(axis)) * camera_.zoomLevel;
  }

  // Replaces the canvas matrix instead of adding to it, because projected points already contain
  // the camera and would otherwise be transformed twice.
  void beginScreen() {
    canvas_.save();
    canvas_.setMatrix(screenCanvas_);
  }
  // Adds to the current matrix, so the canvas must still carry the camera transform when render is
  // called. Each begin needs its own end.
  void beginWorld(const glm::mat4& matrix) {
    canvas_.save();
    canvas_.concat(to2D(matrix));
  }
  void end() { canvas_.restore(); }

  // The width counts in the units of the space drawn in: pixels after beginScreen, parent units
  // after beginWorld. Callers in world space therefore divide by screenScale first.
  gfx::Paint stroke(const types::Color& color, float width) const {
    gfx::Paint paint(colorOf(color));
    paint.setAntiAlias(true);
    paint.setStyle(gfx::Paint::Style::Stroke);
    paint.setStrokeWidth(width);
    return paint;
  }

  void line(ecs::Entity e, const LineGizmo& g) {
    const glm::mat4* parent = parentMatrix(e);
    if (parent == nullptr) return;
    const float pr = params_.pixelRatio;
    gfx::Paint paint = stroke(g.color, g.width * pr);
    paint.setAntiAlias(g.antiAlias);
    if (g.dashed) {
      if (!dash_) {
        // The pattern depends on the pixel ratio alone, which is fixed for the pass, so the first
        // dashed line can build it for the rest. At ratio 2 it is 8 pixels on and 6 off.
        const std::array<float, 2> intervals{4.0f * pr, 3.0f * pr};
        dash_ = gfx::DashPathEffect::make(intervals, 0.0f);
      }
      paint.setPathEffect(dash_);
    }
    glm::vec2 s0 = toScreen(*parent, g.start);
    glm::vec2 s1 = toScreen(*parent, g.end);
    if (!g.isSegment) {
      const float w = camera_.resolution.width;
      const float h = camera_.resolution.height;
      const float diagonal = std::sqrt(w * w + h * h) * std::max(camera_.zoomLevel, 1.0f);
      // Long enough to leave the canvas at both ends, even when the two points lie far outside it.
      // At 800 x 600 and zoom 1 the diagonal is 1000, so a line through (100, 300) and (200, 300)
      // runs from x = -900 to x = 1200.
      const float extent = std::max({glm::length(s0), glm::length(s1), diagonal});
      const glm::vec2 d = s1 - s0;
      const float length = glm::length(d);
      // Nearly equal points are divided by a small constant to avoid a division by zero. Identical
      // points give a zero direction, and the line is not extended.
      const glm::vec2 u = length > 0.0001f ? d / length : d / 0.0001f;
      s0 -= extent * u;
      s1 += extent * u;
    }
    beginScreen();
    canvas_.drawLine(s0, s1, paint);
    end();
  }

  void cross(ecs::Entity e, const CrossMarkerGizmo& g) {
    const glm::mat4* parent = parentMatrix(e);
    if (parent == nullptr) return;
    const float pr = params_.pixelRatio;
    const gfx::Paint paint = stroke(g.color, g.width * pr);
    const glm::vec2 c = toScreen(*parent, g.position);
    // Half the marker's side. The marker is drawn in screen pixels, so it keeps its size at every
    // zoom; at ratio 2 it spans 12 pixels.
    const float h = 3.0f * pr;
    beginScreen();
    canvas_.drawLine({c.x - h, c.y - h}, {c.x + h, c.y + h}, paint);
    canvas_.drawLine({c.x - h, c.y + h}, {c.x + h, c.y - h}, paint);
    end();
  }

  void outline(ecs::Entity e, const OutlineGizmo& g) {
    const glm::mat4* parent = parentMatrix(e);
    if (parent == nullptr) return;
    const float s = screenScale(*parent);
    glm::mat4 matrix = glm::translate(*parent, glm::vec3(g.position, 0.0f));
    glm::vec2 size = g.size;
    if (g.followCrop) {
      // A parent matrix was found above, so the GizmoParent is there and needs no null test.
      const auto* parentEntity = scene_.registry.tryGet<GizmoParent>(e);
      const auto* frame = scene_.registry.tryGet<designblocks::DesignBlockFrame>(parentEntity->entity);
      if (frame == nullptr) return;
      types::Crop crop;
      if (const auto* own = scene_.registry.tryGet<types::Crop>(parentEntity->entity)) crop = *own;
      // The crop translation is a fraction of the frame: 0.25 on a frame 200 wide moves the
      // outline by 50. The rotation comes after it and so turns about the moved origin.
      matrix = glm::translate(matrix, glm::vec3(frame->dimensions.x * crop.translationX,
                                                frame->dimensions.y * crop.translationY, 0.0f));
      matrix = glm::rotate(matrix, crop.rotation, glm::vec3(0.0f, 0.0f, 1.0f));
      size = {size.x * crop.scaleX, size.y * crop.scaleY};
    }
    // Dividing by the screen scale keeps the line equally thick at every zoom: 2 pixels at scale 4
    // are 0.5 parent units.
    const float width = g.width * params_.pixelRatio / s;
    gfx::Paint paint = stroke(g.color, width);
    if (g.dashed) {
      // These dashes depend on the parent's scale, so unlike those of the lines they are built for
      // each outline.
      const std::array<float, 2> intervals{8.0f / s, 8.0f / s};
      paint.setPathEffect(gfx::DashPathEffect::make(intervals, 0.5f));
    }
    // Shifts all four edges by half a stroke per unit of alignment. With a value of 1 and a width
    // of 0.5 the inset is 0.25, so the stroke's outer edge meets the rectangle; 0 centres the
    // stroke on it and negative values push it outwards.
    const float k = float(g.strokeAlignment) * width / 2.0f;
    beginWorld(matrix);
    canvas_.drawRect(gfx::Rect{k, k, size.x - k, size.y - k}, paint);
    end();
  }

  void roundedOutline(ecs::Entity e, const RoundedOutlineGizmo& g) {
    const glm::mat4* parent = parentMatrix(e);
    if (parent == nullptr) return;
    const gfx::Paint paint = stroke(g.color, g.width * params_.pixelRatio / screenScale(*parent));
    // Relative to the shorter side: 0.25 on 200 x 100 gives a radius of 25.
    const float r = std::min(g.size.x, g.size.y) * g.relativeCornerRadius;
    const gfx::Rect rect{0.0f, 0.0f, g.size.x, g.size.y};
    beginWorld(glm::translate(*parent, glm::vec3(g.position, 0.0f)));
    if (r > 0.0f) {
      canvas_.drawRRect(gfx::RRect::makeRectXY(rect, r, r), paint);
    } else {
      canvas_.drawRect(rect, paint);
    }
    end();
  }

  // The parent's hit-test outline; nothing while the parent has none.
  void pathOutline(ecs::Entity e, const PathOutlineGizmo& g) {
    const glm::mat4* parent = parentMatrix(e);
    if (parent == nullptr) return;
    const auto* hit = hittest::hitGeometryInPass(services_, scene_.registry.get<GizmoParent>(e).entity);
    if (hit == nullptr || hit->shapePath == nullptr) return;
    const gfx::Paint paint = stroke(g.color, g.width * params_.pixelRatio / screenScale(*parent));
    // The outline is in the parent's own coordinates, so the parent matrix alone places it.
    beginWorld(*parent);
    canvas_.drawPath(*hit->shapePath, paint);
    end();
  }

  void segment(ecs::Entity e, const SegmentGizmo& g) {
    const glm::mat4* parent = parentMatrix(e);
    if (parent == nullptr) return;
    const gfx::Paint paint = stroke(g.color, g.width * params_.pixelRatio);
    gfx::Path path;
    // Projecting the four points first gives the same curve as projecting the curve, since the
    // mapping is affine, and it keeps the stroke even when the parent is scaled unevenly.
    path.moveTo(toScreen(*parent, g.start));
    path.cubicTo(toScreen(*parent, g.control1), toScreen(*parent, g.control2), toScreen(*parent, g.end));
    beginScreen();
    canvas_.drawPath(path, paint);
    end();
  }

  void rect(ecs::Entity e, const RectGizmo& g) {
    const glm::mat4* parent = parentMatrix(e);
    if (parent == nullptr) return;
    gfx::Paint paint(colorOf(g.color));
    paint.setAntiAlias(true);
    beginWorld(glm::translate(*parent, glm::vec3(g.position, 0.0f)));
    // The size is in parent units, so the rectangle grows with the zoom, unlike the stroke widths
    // above.
    canvas_.drawRect(gfx::Rect{0.0f, 0.0f, g.size.x, g.size.y}, paint);
    end();
  }

  void quad(ecs::Entity e, const QuadGizmo& g) {
    const glm::mat4* parent = parentMatrix(e);
    if (parent == nullptr) return;
    gfx::Paint paint(colorOf(g.color));
    paint.setAntiAlias(true);
    gfx::Path path;
    path.moveTo(g.corners[0]);
    // The corners are joined in array order, so they must go round the shape; another order makes
    // the edges cross.
    for (std::size_t i = 1; i < g.corners.size(); ++i) path.lineTo(g.corners[i]);
    path.close();
    beginWorld(*parent);
    canvas_.drawPath(path, paint);
    end();
  }

  // One line of glyph outlines, its baseline starting at the screen point
  // of `position`; nothing without a typeface or for empty text.
  void text(ecs::Entity e, const TextGizmo& g, const std::shared_ptr<const gfx::Typeface>& typeface) {
    const glm::mat4* parent = parentMatrix(e);
    if (parent == nullptr || typeface == nullptr || g.text.empty()) return;
    // Only the starting point follows the parent. The glyphs stay upright and ignore the zoom:
    // size 12 at ratio 2 is 24 pixels.
    const gfx::Font font(typeface, g.fontSize * params_.pixelRatio);
    const gfx::Path path = font.textPath(decodeUtf8(g.text), toScreen(*parent, g.position));
    gfx::Paint paint(colorOf(g.color));
    paint.setAntiAlias(true);
    beginScreen();
    canvas_.drawPath(path, paint);
    end();
  }

  const gfx::Matrix& screenCanvasMatrix() const { return screenCanvas_; }

 private:
  core::ServiceRegistry& services_;
  entities::SceneEntitiesService& scene_;
  // Camera and params are held by reference, so both must outlive the pass.
  const designblocks::Camera& camera_;
  gfx::Canvas& canvas_;
  const GizmoRenderParams& params_;
  glm::mat4 worldToScreen_{1.0f};
  gfx::Matrix screenCanvas_;
  // Shared by every dashed line of one call.
  std::shared_ptr<gfx::DashPathEffect> dash_;
};

// Visits the visible gizmos of one type that have a parent component. The extra excluded types let
// render hold back the snapping guides.
template <typename T, typename... Excluded, typename Draw>
void eachGizmo(ecs::Registry& registry, Draw draw) {
  for (const ecs::Entity e : registry.view<T, GizmoParent>(ecs::exclude<HiddenTag, Excluded...>)) {
    draw(e, registry.get<T>(e));
  }
}

// The counterpart for guides: it picks just the entities that the exclusion of SnappingGizmoSource
// leaves out, so a line or cross is drawn in one of the two rounds and not in both.
template <typename T, typename Draw>
void eachGuide(ecs::Registry& registry, Draw draw) {
  for (const ecs::Entity e : registry.view<SnappingGizmoSource, T, GizmoParent>(ecs::exclude<HiddenTag>)) {
    draw(e, registry.get<T>(e));
  }
}

template <typename T>
void destroyAll(entities::SceneEntitiesService& scene) {
  // A type that was never stored has no storage, which counts as nothing to destroy.
  auto* storage = scene.registry.findStorage<T>();
  if (storage == nullptr || storage->empty()) return;
  scene.destroyEntities(*storage);
}

// The lines but those of the layout grid, which the grid's system keeps
// from frame to frame while they stay the same.
void destroyLinesButTheGrids(entities::SceneEntitiesService& scene) {
  auto* storage = scene.registry.findStorage<LineGizmo>();
  if (storage == nullptr || storage->empty()) return;
  const auto* grid = std::as_const(scene.registry).findStorage<editor::GridGizmoTag>();
  if (grid == nullptr || grid->empty()) return scene.destroyEntities(*storage);
  // The entities are collected first, because destroying them changes the storage being walked.
  std::vector<ecs::Entity> lines;
  for (const ecs::Entity e : *storage) {
    if (!grid->contains(e)) lines.push_back(e);
  }
  // Listeners are told before the batch is destroyed, while the entities and their components can
  // still be read.
  for (const ecs::Entity e : lines) scene.getEntityDestroyedSignal().publish(entities::EntityDestroyedEvent{e});
  scene.registry.destroyBatch(lines);
}

}  // namespace

void GizmoRenderer::render(core::ServiceRegistry& services, ecs::Entity camera, gfx::Canvas& canvas,
                           const GizmoRenderParams& params) const {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  auto& registry = scene.registry;
  // The camera entity must have this component, as it is fetched unchecked. The copy gives the
  // pass a stable object to refer to.
  const designblocks::Camera cameraProps = registry.get<designblocks::Camera>(camera);
  // A camera without a world matrix looks from the origin, unrotated.
  const glm::mat4 view = registry.allOf<LocalToWorld>(camera)
                             ? types::invertTransform(registry.get<LocalToWorld>(camera).value)
                             : glm::mat4(1.0f);
  const int saveCount = canvas.getSaveCount();
  GizmoPass pass(services, cameraProps, view, canvas, params);

  // Guides are held back here and drawn after the handles, so that handles do not cover them.
  eachGizmo<LineGizmo, SnappingGizmoSource>(registry, [&](ecs::Entity e, const auto& g) { pass.line(e, g); });
  eachGizmo<CrossMarkerGizmo, SnappingGizmoSource>(registry, [&](ecs::Entity e, const auto& g) { pass.cross(e, g); });
  eachGizmo<OutlineGizmo>(registry, [&](ecs::Entity e, const auto& g) { pass.outline(e, g); });
  eachGizmo<RoundedOutlineGizmo>(registry, [&](ecs::Entity e, const auto& g) { pass.roundedOutline(e, g); });
  eachGizmo<PathOutlineGizmo>(registry, [&](ecs::Entity e, const auto& g) { pass.pathOutline(e, g); });
  eachGizmo<SegmentGizmo>(registry, [&](ecs::Entity e, const auto& g) { pass.segment(e, g); });
  eachGizmo<RectGizmo>(registry, [&](ecs::Entity e, const auto& g) { pass.rect(e, g); });
  eachGizmo<QuadGizmo>(registry, [&](ecs::Entity e, const auto& g) { pass.quad(e, g); });
  // The typeface is requested only when there is text to draw.
  if (!registry.storage<TextGizmo>().empty()) {
    // While the font loads (or when it cannot be read) text gizmos draw
    // nothing: there is no built-in typeface to fall back on.
    const auto typeface =
        compute::getTypeface(services, settings.defaultFontFileUri, resource::ResourceLifetime::Persistent);
    eachGizmo<TextGizmo>(registry, [&](ecs::Entity e, const auto& g) { pass.text(e, g, typeface); });
  }
  // Handles get the same screen matrix as the gizmos, so both line up under any offset and render
  // scale.
  render::HandleDrawParams handleParams{pass.screenCanvasMatrix(), params.pixelRatio, params.renderScale,
                                        params.viewportOffset};
  render::drawHandles(services, scene, canvas, handleParams);
  eachGuide<LineGizmo>(registry, [&](ecs::Entity e, const auto& g) { pass.line(e, g); });
  eachGuide<CrossMarkerGizmo>(registry, [&](ecs::Entity e, const auto& g) { pass.cross(e, g); });
  if (settings.debug.showHandlesInteractionArea) render::drawHandleInputAreas(scene, canvas, handleParams);
  // Brings the canvas back to the caller's save level, whatever the handle drawing left on the
  // stack.
  canvas.restoreToCount(saveCount);
}

// Whole entities go, not just their gizmo components, so gizmos wanted in a later frame must be
// created anew. Grid lines are the exception and stay until their own system removes them.
void GizmoRenderer::clearGizmos(entities::SceneEntitiesService& scene) const {
  destroyAll<OutlineGizmo>(scene);
  destroyAll<RoundedOutlineGizmo>(scene);
  destroyAll<PathOutlineGizmo>(scene);
  destroyAll<SegmentGizmo>(scene);
  destroyLinesButTheGrids(scene);
  destroyAll<CrossMarkerGizmo>(scene);
  destroyAll<RectGizmo>(scene);
  destroyAll<QuadGizmo>(scene);
  destroyAll<TextGizmo>(scene);
}

}  // namespace qor::scene
