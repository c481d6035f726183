// Working storage of the scene render frame, kept from frame to frame so
// that its containers keep their capacity. Every container is cleared and
// refilled by each frame; nothing in it is valid between frames.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"

namespace qor::editor {

// The blocks of one page that the frame draws, in drawing order. When the
// page itself is drawn it is the first entry of `content`.
struct PageContent {
  std::vector<ecs::Entity> content;
  // The page's blocks tagged PageDecorationTag, drawn over everything in
  // interactive frames.
  std::vector<ecs::Entity> decorations;
};

// The regions of one page, as the frame confines and cuts out drawing.
// Rectangles are (left, top, right, bottom).
struct PageInfo {
  // The page's frame in its parent's coordinates.
  gfx::Rect frameRect{0.0f, 0.0f, 0.0f, 0.0f};
  // frameRect grown by the margins in use.
  gfx::Rect marginRect{0.0f, 0.0f, 0.0f, 0.0f};
  // The page's region in its own coordinates.
  gfx::Rect drawRect{0.0f, 0.0f, 0.0f, 0.0f};
  // The page's world matrix reduced to 3x3.
  gfx::Matrix matrix;
  // drawRect's bounds in camera pixels; inverted (empty) until computed.
  gfx::Rect screenBounds{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  // The page with its margins lies entirely outside the viewport.
  bool outsideViewport = false;
  // The page's outline when it is not a plain rectangle (shared with the
  // page's shape cache).
  std::shared_ptr<const gfx::Path> shapePath;
  // shapePath grown by the page's margin, which the page's content may
  // cover; none without margins, and in low-zoom frames.
  std::optional<gfx::Path> expandedPath;
};

// Singleton component of the engine-global registry.
struct SceneRenderScratch {
  // The blocks to draw this frame, in drawing order.
  std::vector<ecs::Entity> renderList;
  // The pages and the blocks without a page, in drawing order.
  std::vector<ecs::Entity> topLevel;
  // Per page with at least one block in the render list.
  std::unordered_map<ecs::Entity, PageContent> pageContents;
  // One entry per key of pageContents.
  std::unordered_map<ecs::Entity, PageInfo> pageInfos;
  // Work list of the culling walk.
  std::vector<ecs::Entity> walkQueue;
  // The pages of the blocks in crop edit mode (a page may be listed twice).
  std::vector<ecs::Entity> cropPages;
  // Pages that viewport culling left out.
  std::vector<ecs::Entity> culledPages;
  // Sort buffer of the render list: (sorting order, block).
  std::vector<std::pair<std::int32_t, ecs::Entity>> sortKeys;

  SceneRenderScratch() {
    pageContents.max_load_factor(1.0f);
    pageInfos.max_load_factor(1.0f);
  }
};

// On the root scene's camera: its zoom level at the previous frame; -1
// before the first.
struct LastRenderZoom {
  float value = -1.0f;
};

}  // namespace qor::editor
