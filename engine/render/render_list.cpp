/*
 * Turns a scene into an ordered list of blocks for one frame and draws it page by page.
 * collectRenderList picks the candidates, sorts them, drops the invisible ones and splits the rest
 * into page contents and top-level entries. computePageRegions then measures the pages found, and
 * drawTopLevel clips and draws from both results. The steps share one SceneRenderScratch, so
 * collectRenderList has to come first, and computePageRegions and collectCropPages before
 * drawTopLevel, which would otherwise use regions and crop pages of an earlier frame.
 * drawExportFallback serves frames without any top-level entry.
 */
#include "engine/render/render_list.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/render/block_blend.h"
#include "engine/render/block_draw_pass.h"
#include "engine/render/block_drawing_state.h"
#include "engine/render/drawn_world_matrix.h"
#include "engine/render/page_region.h"
#include "engine/render/scene_render_scratch.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/scene/sorting_order.h"

namespace qor::editor {

namespace {

using entities::SceneEntitiesService;

// Whether the block itself may be drawn: not hidden, inside the current
// playback time and, in export, exportable.
bool ownVisibility(const ecs::Registry& registry, ecs::Entity block, std::uint32_t mode) {
  if (registry.anyOf<designblocks::HiddenTag, designblocks::ExcludedInCurrentPlaybackFrameTag>(block)) return false;
  if (mode == 1) {
    // A block without these common properties counts as exportable.
    if (const auto* common = registry.tryGet<designblocks::CommonDesignBlockProps>(block);
        common != nullptr && !common->exportable) {
      return false;
    }
  }
  return true;
}

// Visibility of a block and all its ancestors, remembered per entity for
// the frame.
class VisibilityFilter {
 public:
  // The export mark is looked up once and the answers are cached, so a filter holds good only
  // while tags and parents stay unchanged; collectRenderList makes a new one per call.
  VisibilityFilter(const ecs::Registry& registry, std::uint32_t mode) : registry_(registry), mode_(mode) {
    const auto* marked = registry_.findStorage<designblocks::InExportHierarchyTag>();
    exportHierarchy_ = marked != nullptr && !marked->empty();
  }

  // While an export marks its hierarchy, only that hierarchy is drawn.
  bool visible(ecs::Entity block) { return ownAndAncestors(block) && (!exportHierarchy_ || inExportHierarchy(block)); }

 private:
  bool ownAndAncestors(ecs::Entity block) {
    // Settles on false: one hidden ancestor hides the block. If page P is hidden, its child A
    // climbs to P and both are remembered as false; a second child B then stops at the remembered
    // P.
    return alongAncestors(block, known_, false, [&](ecs::Entity e) { return ownVisibility(registry_, e, mode_); });
  }

  // The block or one of its ancestors carries the export mark.
  bool inExportHierarchy(ecs::Entity block) {
    // Settles on true: the first marked block on the way up is enough, and an unmarked chain is
    // climbed to its end.
    return alongAncestors(block, marked_, true,
                          [&](ecs::Entity e) { return registry_.allOf<designblocks::InExportHierarchyTag>(e); });
  }

  // `settled` when `own` gives it for the block or for an ancestor before
  // the chain of parents ends, else what `own` gives for the last of the
  // chain; each block climbed past is remembered in `known` with the
  // answer, and a remembered block ends the climb.
  template <typename Own>
  bool alongAncestors(ecs::Entity block, std::unordered_map<ecs::Entity, bool>& known, bool settled, Own&& own) {
    climbed_.clear();
    bool result = settled;
    for (ecs::Entity at = block;;) {
      // A remembered answer already covers that block's ancestors, so the climb can stop here.
      if (auto found = known.find(at); found != known.end()) {
        result = found->second;
        break;
      }
      climbed_.push_back(at);
      result = own(at);
      if (result == settled) break;
      const auto* parent = registry_.tryGet<scene::Parent>(at);
      // A missing parent, a block that is its own parent or a dead parent entity marks the top of
      // the chain.
      if (parent == nullptr || parent->value == at || !registry_.valid(parent->value)) break;
      at = parent->value;
    }
    // The blocks below the last one did not settle the question themselves, so the answer found at
    // the top holds for them too.
    for (const ecs::Entity e : climbed_) known.emplace(e, result);
    return result;
  }

  const ecs::Registry& registry_;
  std::uint32_t mode_;
  bool exportHierarchy_ = false;
  // Two caches, since the same block can be visible and yet lie outside the export hierarchy.
  std::unordered_map<ecs::Entity, bool> known_;
  std::unordered_map<ecs::Entity, bool> marked_;
  // A member so that its memory is reused from one climb to the next.
  std::vector<ecs::Entity> climbed_;
};

// Sorting reads GlobalSortingOrder without a check, so a block must pass this test before it
// enters the render list.
bool drawable(const ecs::Registry& registry, ecs::Entity e) {
  return registry.allOf<scene::SceneRef, designblocks::DesignBlockFrame, scene::GlobalSortingOrder>(e);
}

// Rectangles that merely share an edge overlap too: a right edge at 10 against a left edge at 10
// passes.
bool overlaps(const gfx::Rect& a, const gfx::Rect& b) {
  // A comparison with NaN counts as passed.
  return !(a.right < b.left) && !(a.bottom < b.top) && !(b.right < a.left) && !(b.bottom < a.top);
}

// Starts at the parent, so a block is not counted as its own descendant. The depth limit ends the
// climb should the parents form a loop.
bool isDescendant(const ecs::Registry& registry, ecs::Entity block, ecs::Entity ancestor) {
  ecs::Entity current = block;
  for (int depth = 0; depth < 4096; ++depth) {
    const auto* parent = registry.tryGet<scene::Parent>(current);
    if (parent == nullptr || parent->value == current || !registry.valid(parent->value)) return false;
    if (parent->value == ancestor) return true;
    current = parent->value;
  }
  return false;
}

// Page content with group layers: a group whose opacity is below 1 or
// whose blend mode is not pass-through composites its subtree as one layer.
void drawWithGroupLayers(const BlockDrawPass& pass, const std::vector<ecs::Entity>& content, bool skipViewportTest) {
  const auto& registry = pass.sceneEntities->registry;
  gfx::Canvas& canvas = *pass.canvas;
  // Stack of the content index at which each open layer ends, the innermost group on top.
  std::vector<std::size_t> layerEnds;
  for (std::size_t i = 0; i < content.size(); ++i) {
    const ecs::Entity block = content[i];
    if (registry.allOf<designblocks::Group>(block)) {
      const render::BlockDrawingState state =
          render::blockDrawingState(*pass.services, block, render::BlockAnimationSource::AnimationSystem);
      const float opacity = state.opacity;
      const types::BlendMode blend = state.blend;
      if (opacity < 1.0f || blend != types::BlendMode::PassThrough) {
        std::size_t span = 0;
        // Counts the group's descendants among the later entries. The end index i + span is right
        // only if they follow the group without gaps, which the sorting order has to provide: a
        // group at 2 with three descendants ends at 5. Without descendants the layer closes in the
        // same round.
        for (std::size_t j = i + 1; j < content.size(); ++j) {
          if (isDescendant(registry, content[j], block)) ++span;
        }
        layerEnds.push_back(i + span);
        gfx::Paint paint;
        // NaN fails the opacity test above and gets here only through the blend mode; it is turned
        // into 0 because clamp would pass it on.
        const float clamped = std::clamp(std::isnan(opacity) ? 0.0f : opacity, 0.0f, 1.0f);
        // Rounds down to steps of 1/255: an opacity of 0.5 becomes 127 / 255, about 0.498.
        paint.setAlphaf(std::floor(clamped * 255.0f) / 255.0f);
        if (blend != types::BlendMode::PassThrough && blend != types::BlendMode::Normal) {
          paint.setBlender(render::blenderForMode(blend));
        }
        canvas.saveLayer(nullptr, &paint);
      } else {
        drawBlock(pass, block, skipViewportTest);
      }
    } else {
      drawBlock(pass, block, skipViewportTest);
    }
    // A loop, because nested groups can end at the same entry: an outer group at 2 and an inner
    // one at 3 may both end at 5.
    while (!layerEnds.empty() && layerEnds.back() == i) {
      layerEnds.pop_back();
      canvas.restore();
    }
  }
  // Layers of groups whose last entries were cut off end with the page.
  for (; !layerEnds.empty(); layerEnds.pop_back()) canvas.restore();
}

// A page outline grown by the page's margin: by the margin scale's share of
// the shorter side when that scale is above 1, else by the largest margin;
// none when the margins do not enlarge the page.
std::optional<gfx::Path> outlineWithMargin(const gfx::Path& outline, const designblocks::Page& page, float fw,
                                           float fh) {
  const glm::vec4& m = page.margin;
  const float ms = page.marginScale;
  // A side of zero length cannot be divided by and counts as not growing.
  const float growX = fw > 0.0f ? (m.x + fw + m.z) / fw : 1.0f;
  const float growY = fh > 0.0f ? (m.y + fh + m.w) / fh : 1.0f;
  const float grow = ms > 1.0f ? ms : std::max(growX, growY);
  // Written as a negation so that NaN also ends here.
  if (!(grow > 1.0f)) return std::nullopt;
  // A page of 200 by 100 with scale 1.2 grows by 100 * 0.2 * 0.5 = 10, and offsetPath is given
  // twice that, 20. Margins of 5, 5, 5 and 8 grow it by 8 on all sides.
  const float amount = ms > 1.0f ? std::min(fw, fh) * (ms - 1.0f) * 0.5f : std::max({m.x, m.y, m.z, m.w});
  return gfx::offsetPath(outline, false, 2.0f * amount);
}

}  // namespace

bool collectRenderList(core::ServiceRegistry& services, SceneEntitiesService& scene, ecs::Entity root,
                       std::uint32_t mode, SceneRenderScratch& scratch) {
  auto& registry = scene.registry;
  scratch.renderList.clear();
  scratch.culledPages.clear();
  const auto* culling = services.getService<viewport::ViewportCullingService>();
  // Export and thumbnail frames never cull.
  const bool cullingActive = culling != nullptr && !culling->allVisible && mode == 0;
  // An export draws only the hierarchy it marked (its block and every block
  // below it): the marked blocks are the candidates, not those of the whole
  // scene.
  const auto* marked = registry.findStorage<designblocks::InExportHierarchyTag>();
  if (!cullingActive && marked != nullptr && !marked->empty()) {
    for (const ecs::Entity e : *marked) {
      if (drawable(registry, e)) scratch.renderList.push_back(e);
    }
  } else if (!cullingActive) {
    // Without culling the candidates are the blocks that have a sorting order, wherever they sit;
    // the root is not used.
    if (const auto* orders = registry.findStorage<scene::GlobalSortingOrder>()) {
      for (const ecs::Entity e : *orders) {
        if (drawable(registry, e)) scratch.renderList.push_back(e);
      }
    }
  } else {
    scratch.walkQueue.clear();
    scratch.walkQueue.push_back(root);
    // Walks by index and copies the entity, because adding children to the queue may move its
    // memory.
    for (std::size_t i = 0; i < scratch.walkQueue.size(); ++i) {
      const ecs::Entity e = scratch.walkQueue[i];
      if (!registry.valid(e)) continue;
      // Skipping the page before its children are queued drops its whole subtree from the frame.
      if (registry.allOf<designblocks::PageTag>(e) && !culling->isVisible(e)) {
        // Culled pages are listed only when they have the frame and matrix that give them a place
        // and a size.
        if (registry.allOf<designblocks::DesignBlockFrame, scene::LocalToWorld>(e)) scratch.culledPages.push_back(e);
        continue;
      }
      if (drawable(registry, e)) scratch.renderList.push_back(e);
      if (const auto* children = registry.tryGet<scene::Children>(e)) {
        scratch.walkQueue.insert(scratch.walkQueue.end(), children->value.begin(), children->value.end());
      }
    }
  }

  // Drawing order.
  scratch.sortKeys.clear();
  // The orders are copied next to the entities so that sorting compares plain values without
  // registry lookups.
  for (const ecs::Entity e : scratch.renderList) {
    scratch.sortKeys.emplace_back(registry.get<scene::GlobalSortingOrder>(e).value, e);
  }
  // This sort is not stable: blocks with the same order may come out in either sequence.
  std::sort(scratch.sortKeys.begin(), scratch.sortKeys.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  scratch.renderList.clear();
  for (const auto& [order, e] : scratch.sortKeys) scratch.renderList.push_back(e);

  // Visibility.
  VisibilityFilter filter(registry, mode);
  // Erasing keeps the sequence of what remains, so the list is still in drawing order and so are
  // the groups built from it.
  std::erase_if(scratch.renderList, [&](ecs::Entity e) { return !filter.visible(e); });

  // Grouping by page.
  scratch.pageContents.clear();
  scratch.topLevel.clear();
  if (scratch.topLevel.capacity() == 0) scratch.topLevel.reserve(64);
  for (const ecs::Entity b : scratch.renderList) {
    // A block on a page goes into that page's lists. A page that has a PageRef is filed there too
    // and is a top-level entry as well, which is what gets its content drawn.
    if (const auto* pageRef = registry.tryGet<designblocks::PageRef>(b)) {
      PageContent& content = scratch.pageContents[pageRef->value];
      if (registry.allOf<designblocks::PageDecorationTag>(b)) {
        content.decorations.push_back(b);
      } else {
        content.content.push_back(b);
      }
      if (registry.allOf<designblocks::Page>(b)) scratch.topLevel.push_back(b);
    } else {
      scratch.topLevel.push_back(b);
    }
  }
  // Tells the caller whether culling was at work, as culledPages can be filled only then.
  return cullingActive;
}

void computePageRegions(SceneEntitiesService& scene, const glm::mat4& cameraMatrix, float width, float height,
                        bool lowZoom, SceneRenderScratch& scratch) {
  auto& registry = scene.registry;
  scratch.pageInfos.clear();
  for (const auto& [page, content] : scratch.pageContents) {
    // The entry is made before the checks, so a page without properties, frame or matrix keeps a
    // default PageInfo.
    PageInfo& info = scratch.pageInfos[page];
    const auto* props = registry.tryGet<designblocks::Page>(page);
    const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(page);
    if (props == nullptr || frame == nullptr || drawnWorldMatrix(registry, page) == nullptr) continue;
    const glm::mat4& world = *drawnWorldMatrix(registry, page);
    const auto* cached = registry.tryGet<designblocks::CachedShapePath>(page);
    // Without a cached outline the page counts as a rectangle.
    const bool rectangular = cached == nullptr || cached->path == nullptr || cached->path->isRect();
    if (cached != nullptr && cached->path != nullptr && !cached->path->isRect()) info.shapePath = cached->path;
    const float ms = props->marginScale;
    glm::vec4 u(0.0f);
    // With a scale above 1 or another outline the margins stay 0 here, and marginRect equals
    // frameRect.
    if (props->marginEnabled && ms <= 1.0f && rectangular) u = props->margin;
    const float x = frame->origin.x;
    const float y = frame->origin.y;
    const float fw = frame->dimensions.x;
    const float fh = frame->dimensions.y;
    info.frameRect = {x, y, x + fw, y + fh};
    // For a frame of 100 by 50 at the origin with margins of 5 this is (-5, -5, 105, 55).
    info.marginRect = {x - u.x, y - u.y, x + fw + u.z, y + fh + u.w};
    // Built from the size alone, so it starts from the page's own (0, 0), while the two rectangles
    // above include the frame's origin.
    info.drawRect = render::pageContentRegion(*props, {fw, fh}, rectangular);
    info.matrix = reduceTo3x3(world);
    const glm::mat4 toCamera = cameraMatrix * world;
    const auto bounds = designblocks::DesignBlockUtils::transformFrameBounds(toCamera, *frame, u);
    // A page that just touches the viewport's edge still counts as inside.
    info.outsideViewport = bounds.max.x < 0.0f || bounds.max.y < 0.0f || bounds.min.x > width || bounds.min.y > height;
    // At low zoom no grown outline is made, and drawTopLevel then passes null for it.
    if (props->marginEnabled && info.shapePath != nullptr && !lowZoom) {
      info.expandedPath = outlineWithMargin(*info.shapePath, *props, fw, fh);
    }
    // Kept so that drawTopLevel can tell cheaply which pages meet on screen.
    info.screenBounds = reduceTo3x3(toCamera).mapRect(info.drawRect);
  }
}

void collectCropPages(SceneEntitiesService& scene, SceneRenderScratch& scratch) {
  // Cleared before the early return, so pages of an earlier crop do not linger. Two cropped blocks
  // on one page list it twice, which does not matter to the search in drawTopLevel.
  scratch.cropPages.clear();
  auto& registry = scene.registry;
  const auto* crop = registry.findStorage<CropEditTag>();
  if (crop == nullptr) return;
  for (const ecs::Entity e : *crop) {
    if (const auto* pageRef = registry.tryGet<designblocks::PageRef>(e)) scratch.cropPages.push_back(pageRef->value);
  }
}

void drawTopLevel(const BlockDrawPass& pass, SceneRenderScratch& scratch) {
  const auto& registry = pass.sceneEntities->registry;
  gfx::Canvas& canvas = *pass.canvas;
  static const PageContent kNoContent;
  static const PageInfo kNoInfo;
  for (const ecs::Entity e : scratch.topLevel) {
    // Paired with the restore at the end of the round, so that one entry's clip does not reach the
    // next.
    canvas.save();
    if (registry.allOf<designblocks::Page>(e)) {
      const auto contentIt = scratch.pageContents.find(e);
      const auto infoIt = scratch.pageInfos.find(e);
      const PageContent& content = contentIt != scratch.pageContents.end() ? contentIt->second : kNoContent;
      const PageInfo& info = infoIt != scratch.pageInfos.end() ? infoIt->second : kNoInfo;
      // A page with a block being cropped is not clipped to its own region, so the parts of that
      // block beyond the page can show.
      const bool cropped = std::find(scratch.cropPages.begin(), scratch.cropPages.end(), e) != scratch.cropPages.end();
      if (registry.allOf<designblocks::ClippedTag>(e) && !cropped) {
        clipToRegion(canvas, info.matrix, info.drawRect, info.shapePath.get(),
                     info.expandedPath ? &*info.expandedPath : nullptr, gfx::ClipOp::Intersect, pass.lowZoom);
      } else {
        // Content that sticks out of the page never covers another page.
        for (const auto& [other, otherInfo] : scratch.pageInfos) {
          // Pages that are off screen or do not meet this one need no cut-out, which saves clip
          // operations.
          if (other == e || otherInfo.outsideViewport || !overlaps(otherInfo.screenBounds, info.screenBounds)) {
            continue;
          }
          clipToRegion(canvas, otherInfo.matrix, otherInfo.drawRect, otherInfo.shapePath.get(),
                       otherInfo.expandedPath ? &*otherInfo.expandedPath : nullptr, gfx::ClipOp::Difference,
                       pass.lowZoom);
        }
      }
      // At low zoom groups are skipped and no layers are opened, so a group's opacity and blend
      // mode have no effect on its layer there.
      if (pass.lowZoom) {
        for (const ecs::Entity c : content.content) {
          // On a page that reaches into the viewport, the blocks skip their own viewport test.
          if (!registry.allOf<designblocks::Group>(c)) drawBlock(pass, c, !info.outsideViewport);
        }
      } else {
        drawWithGroupLayers(pass, content.content, !info.outsideViewport);
      }
    } else {
      drawBlock(pass, e, false);
    }
    canvas.restore();
  }
}

void drawExportFallback(const BlockDrawPass& pass, const SceneRenderScratch& scratch) {
  // Happens when the blocks left have a PageRef but their page is not in the list, as when an
  // export marks a single block of a page: it lands in pageContents, which drawTopLevel reaches
  // only through a page. One top-level entry is enough to turn this off.
  if (!scratch.topLevel.empty()) return;
  // Groups keep their opacity and blend mode as they do on pages.
  drawWithGroupLayers(pass, scratch.renderList, false);
}

}  // namespace qor::editor
