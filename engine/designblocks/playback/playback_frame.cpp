/*
 * Walks the block tree of each page with the page's time held fixed, and gives the visited blocks
 * their local time and their exclusion tag. Start and length are handed down in page time, so a
 * block's span is cut to what its parent leaves it. Solo blocks are handled after the walks
 * because their own time replaces the one a walk wrote, and because the exclusion tags the walks
 * set decide which connected blocks receive it. updatePlaybackFrame covers every page, while
 * updatePlaybackFrameOf can be limited to some.
 */
#include "engine/designblocks/playback/playback_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <utility>

#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/utils/stack_room.h"

namespace qor::designblocks {

namespace {

// Stands for a missing Duration, so that the length of such a block is whatever its parent has
// left.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Writes the time only when it differs: a still frame raises no signals.
void setLocalTime(ecs::Registry& registry, Entity e, double value) {
  const auto* current = std::as_const(registry).tryGet<LocalPlaybackTime>(e);
  if (current != nullptr && current->value == value) return;
  registry.emplaceOrReplace<LocalPlaybackTime>(e, LocalPlaybackTime{value});
}

void include(ecs::Registry& registry, Entity e) {
  if (registry.allOf<ExcludedInCurrentPlaybackFrameTag>(e)) registry.remove<ExcludedInCurrentPlaybackFrameTag>(e);
}

struct Walk {
  ecs::Registry& registry;
  bool showAll;
  bool anythingPlaying;
  double pageTime;
  double pageEnd;
  bool exportHierarchy = false;
  // Set when the walk reached a page below the one it started from.
  bool* nestedPage = nullptr;

  void visit(Entity e, double parentStart, double parentLength) {
    const auto* offset = std::as_const(registry).tryGet<TimeOffset>(e);
    const auto* duration = std::as_const(registry).tryGet<Duration>(e);
    double off = offset != nullptr ? offset->value : 0.0;
    const double dur = duration != nullptr ? duration->value : kInfinity;
    if (exportHierarchy && !registry.allOf<InExportHierarchyTag>(e)) {
      // Outside the exported hierarchy: never excluded, the local time not
      // clamped (a NaN offset counts as 0).
      if (std::isnan(off)) off = 0.0;
      const double start = parentStart + off;
      setLocalTime(registry, e, pageTime - start);
      include(registry, e);
      // The walk goes on below an unmarked block because a marked one may follow further down.
      // This block's own Duration does not shorten what its children get.
      visitChildren(e, start, parentLength - off);
      return;
    }
    if (!(off > 0.0)) off = 0.0;  // NaN and negative offsets count as 0
    // A block at offset 4 with Duration 8 in a parent of length 10 gets min(10 - 4, 8) = 6. An
    // offset past the parent's end gives a negative length, which puts the end before the start.
    double len = dur < 0.0 ? 0.0 : std::min(parentLength - off, dur);
    // An infinite offset in an endless parent gives infinity minus infinity, which is NaN and
    // counts as no length.
    if (std::isnan(len)) len = 0.0;
    const double start = parentStart + off;
    const double end = start + len;
    const double t = pageTime;
    // The end is exclusive except at the page's end. On a page of 10, a block spanning 4 to 7 is
    // outside at 7, but one spanning 4 to 10 is still inside at 10, so a page resting at its end
    // keeps its last blocks.
    const bool inside = t >= start && (end > t || std::isinf(len) || end >= pageEnd - 0.000001);
    if (inside) {
      setLocalTime(registry, e, t - start);
      include(registry, e);
    } else if (showAll) {
      // For a span of 4 to 7, page time 2 gives local time 0 and page time 9 gives min(3, 5) = 3.
      setLocalTime(registry, e, t - start < 0.0 ? 0.0 : std::min(std::max(len, 0.0), t - start));
      include(registry, e);
    } else {
      if (anythingPlaying) {
        setLocalTime(registry, e, 0.0);
      } else if (registry.allOf<LocalPlaybackTime>(e)) {
        registry.remove<LocalPlaybackTime>(e);
      }
      registry.getOrEmplace<ExcludedInCurrentPlaybackFrameTag>(e);
    }
    // Children are walked below an excluded block too, so that the tags and times under it are
    // brought up to date in the same pass.
    visitChildren(e, start, len);
  }

  void visitChildren(Entity e, double start, double length) {
    const auto* children = std::as_const(registry).tryGet<scene::Children>(e);
    if (children == nullptr) return;
    const std::vector<Entity> list = children->value;  // copied: the writes above may touch storages
    for (const Entity child : list) {
      if (!registry.valid(child) || registry.allOf<GeneratedDesignBlockTag>(child)) continue;
      if (registry.allOf<Page>(child)) *nestedPage = true;
      utils::withStackRoom([&] { visit(child, start, length); });
    }
  }
};

// The block must have a PlaybackTime. The negated comparison sends NaN to 0 along with negative
// times. With a Duration of 5, a time of 7 becomes 5.
double clampedSoloTime(const ecs::Registry& registry, Entity solo) {
  const double time = registry.get<PlaybackTime>(solo).value;
  const auto* duration = std::as_const(registry).tryGet<Duration>(solo);
  const double limit = duration != nullptr ? duration->value : kInfinity;
  if (!(time > 0.0)) return 0.0;
  return time > limit ? limit : time;
}

}  // namespace

void updatePlaybackFrame(SceneEntitiesService& entities, const PlaybackFrameOptions& options) {
  updatePlaybackFrameOf(entities, options, nullptr);
}

bool updatePlaybackFrameOf(SceneEntitiesService& entities, const PlaybackFrameOptions& options,
                           const std::vector<Entity>* only) {
  auto& registry = entities.registry;
  bool nested = false;
  const auto playing = registry.view<IsPlayingTag>();
  const bool anythingPlaying = playing.begin() != playing.end();
  // The show-all setting has no effect while exporting.
  const bool showAll = !options.exporting && options.showAllBlocks;
  const auto* marked = registry.findStorage<InExportHierarchyTag>();
  const bool exportHierarchy = marked != nullptr && !marked->empty();
  std::vector<Entity> pages;
  if (only == nullptr) {
    for (const Entity page : registry.view<Page>()) pages.push_back(page);
  } else {
    // In the order of a walk of every page.
    const auto& storage = registry.storage<Page>();
    for (const Entity page : *only) {
      // The caller's list may name entities that are gone or are no pages; they are dropped.
      if (registry.valid(page) && storage.contains(page)) pages.push_back(page);
    }
    std::sort(pages.begin(), pages.end(), [&](Entity a, Entity b) { return storage.index(a) > storage.index(b); });
  }
  for (const Entity page : pages) {
    if (!registry.allOf<scene::SceneRef, PlaybackTime, Duration>(page)) continue;
    double t = registry.get<PlaybackTime>(page).value;
    const double pageDuration = registry.get<Duration>(page).value;
    // With a Duration of 10, a time of 12 is walked as 10, and stored as 10 if writing back is on.
    // An export walks with 12 as it stands.
    if (!options.exporting && (t < 0.0 || t > pageDuration)) {
      t = t < 0.0 ? 0.0 : pageDuration;
      if (options.writeBackClampedTime) registry.patch<PlaybackTime>(page, [t](PlaybackTime& p) { p.value = t; });
    }
    // An export of blocks that leaves this page out does not end with it.
    const double length =
        options.exporting && exportHierarchy && !registry.allOf<InExportHierarchyTag>(page) ? kInfinity : pageDuration;
    // The page is visited like any other block, so a TimeOffset of its own shifts its start and
    // everything below it.
    Walk{registry, showAll, anythingPlaying, t, length, exportHierarchy, &nested}.visit(page, 0.0, length);
  }
  std::vector<Entity> solos;
  for (const Entity solo : registry.view<SoloPlaybackTag>()) solos.push_back(solo);
  for (const Entity solo : solos) {
    if (!registry.allOf<PlaybackTime>(solo) || registry.allOf<GeneratedDesignBlockTag>(solo)) continue;
    const double time = clampedSoloTime(registry, solo);
    // A solo block with this component passes its time on, even if the list is empty, and gets
    // none itself unless it is in the list. Targets the walk has excluded keep what the walk gave
    // them.
    if (const auto* connections = std::as_const(registry).tryGet<RenderBlockConnections>(solo)) {
      const auto targets = connections->connections;
      for (const Entity m : targets) {
        if (!registry.valid(m) || registry.allOf<ExcludedInCurrentPlaybackFrameTag>(m)) continue;
        setLocalTime(registry, m, time);
      }
    } else {
      setLocalTime(registry, solo, time);
    }
  }
  return nested;
}

}  // namespace qor::designblocks
