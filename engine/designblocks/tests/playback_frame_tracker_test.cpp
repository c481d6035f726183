/*
 * Compares tracked runs of the playback system with full runs on randomly edited scenes. For each
 * seed the test builds four pages of three blocks and applies sixty edits, most of them followed
 * by a system run. Some runs are checked: state() is taken, the tracker's `everything` flag is
 * set, the system runs again and the two states must match. One generator per seed drives the
 * edits as well as the choice of runs and checks, so a reported seed and step can be replayed.
 */
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/playback/playback_frame_tracker.h"
#include "engine/designblocks/playback/playback_systems.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {
namespace {

// Seeded random edits of the blocks of a few pages (times, offsets and
// durations set, blocks added, moved to another page, taken out, marked
// generated, their local times written by someone else; now and then a
// page set playing, a solo block, a page below another page), each run of
// the playback system walking only the pages the changes reach: every few
// runs, every block has the local time, exclusion and page time that a run
// over every page gives.
class PlaybackFrameTrackerTest : public ::testing::Test {
 protected:
  PlaybackFrameTrackerTest() {
    scene_ = &services.add(std::make_unique<SceneEntitiesService>());
    tracker_ = &services.add(std::make_unique<PlaybackFrameTracker>());
  }
  ecs::Registry& reg() { return scene_->registry; }

  // Offset and duration are each left out about half the time, and a duration may be 0, so blocks
  // without timing and with empty spans both occur.
  Entity add(Entity parent, std::mt19937& random) {
    const Entity e = reg().create();
    made.push_back(e);
    if (random() % 2 == 0) reg().emplace<TimeOffset>(e, TimeOffset{static_cast<double>(random() % 6)});
    if (random() % 2 == 0) reg().emplace<Duration>(e, Duration{static_cast<double>(random() % 8)});
    // An empty list is put on at once because attach() patches it and below() reads it without
    // checking that it exists.
    reg().emplace<scene::Children>(e);
    attach(parent, e);
    return e;
  }
  // Writes both sides of the link but does not undo an older one. A block that already has a
  // parent must be erased from that parent's list first, or it would hang below two.
  void attach(Entity parent, Entity child) {
    reg().emplaceOrReplace<scene::Parent>(child, scene::Parent{parent});
    reg().patch<scene::Children>(parent, [child](scene::Children& c) { c.value.push_back(child); });
  }
  Entity addPage(Entity parent) {
    const Entity page = reg().create();
    made.push_back(page);
    reg().emplace<Page>(page);
    reg().emplace<scene::SceneRef>(page);
    reg().emplace<PlaybackTime>(page, PlaybackTime{0.0});
    reg().emplace<Duration>(page, Duration{10.0});
    reg().emplace<scene::Children>(page);
    if (parent != ecs::nullEntity) attach(parent, page);
    return page;
  }
  // Breadth-first walk that appends to the list it is reading, so it goes by index: push_back may
  // reallocate and would invalidate iterators. `top` comes first and the result is never empty. A
  // cycle would keep it running forever, which edit() guards against.
  std::vector<Entity> below(Entity top) {
    std::vector<Entity> all{top};
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (const Entity c : reg().get<scene::Children>(all[i]).value) all.push_back(c);
    }
    return all;
  }
  using State = std::vector<std::tuple<std::optional<double>, bool, std::optional<double>>>;
  // Lists entities in creation order, so two states taken without an edit between them line up
  // entry by entry. Missing components are kept distinct from a value of 0.
  State state() {
    State out;
    for (const Entity e : made) {
      if (!reg().valid(e)) continue;
      const auto* local = reg().tryGet<LocalPlaybackTime>(e);
      const auto* time = reg().tryGet<PlaybackTime>(e);
      out.emplace_back(local ? std::optional<double>(local->value) : std::nullopt,
                       reg().allOf<ExcludedInCurrentPlaybackFrameTag>(e),
                       time ? std::optional<double>(time->value) : std::nullopt);
    }
    return out;
  }
  void edit(std::mt19937& random, std::vector<Entity>& pages);

  core::ServiceRegistry services;
  SceneEntitiesService* scene_ = nullptr;
  PlaybackFrameTracker* tracker_ = nullptr;
  std::vector<Entity> made;
};

void PlaybackFrameTrackerTest::edit(std::mt19937& random, std::vector<Entity>& pages) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const Entity page = pages[pick(pages.size())];
  const std::vector<Entity> blocks = below(page);
  const Entity block = blocks[pick(blocks.size())];
  const unsigned choice = random() % 20;
  if (choice < 3) {
    // Gives -1 to 11, so times on both sides of the page's 0 to 10 s range occur.
    reg().patch<PlaybackTime>(page, [&](PlaybackTime& t) { t.value = static_cast<double>(pick(13)) - 1.0; });
  } else if (choice < 6 || block == page) {
    // Also taken when the page itself was picked. The branches below can therefore rely on `block`
    // having a scene::Parent.
    add(block, random);
  } else if (choice < 8) {
    reg().emplaceOrReplace<TimeOffset>(block, TimeOffset{static_cast<double>(pick(6))});
  } else if (choice < 10) {
    reg().emplaceOrReplace<Duration>(block, Duration{static_cast<double>(pick(8))});
  } else if (choice < 12) {
    const Entity other = pages[pick(pages.size())];
    const std::vector<Entity> own = below(block);
    // Moving a block below itself would close a cycle, which can happen when the block is a page
    // or holds one.
    if (std::find(own.begin(), own.end(), other) != own.end()) return;
    const Entity parent = reg().get<scene::Parent>(block).value;
    reg().patch<scene::Children>(parent, [&](scene::Children& c) { std::erase(c.value, block); });
    attach(other, block);
  } else if (choice == 12) {
    const Entity parent = reg().get<scene::Parent>(block).value;
    reg().patch<scene::Children>(parent, [&](scene::Children& c) { std::erase(c.value, block); });
    // The entity stays valid and in `made`, so its last times are still part of the compared
    // state.
    reg().remove<scene::Parent>(block);
  } else if (choice == 13) {
    if (reg().allOf<GeneratedDesignBlockTag>(block)) {
      reg().remove<GeneratedDesignBlockTag>(block);
    } else {
      reg().emplace<GeneratedDesignBlockTag>(block);
    }
  } else if (choice < 16) {
    // No other change goes with this write. Were it to go unnoticed, -7 would survive the tracked
    // run and differ from what the full run gives.
    reg().emplaceOrReplace<LocalPlaybackTime>(block, LocalPlaybackTime{-7.0});
  } else if (choice == 16) {
    if (reg().allOf<IsPlayingTag>(page)) {
      reg().remove<IsPlayingTag>(page);
    } else {
      reg().emplace<IsPlayingTag>(page);
    }
  } else if (choice == 17 && pick(4) == 0) {
    pages.push_back(addPage(block));
  } else if (choice == 18 && pick(3) == 0 && !reg().allOf<Page>(block)) {
    reg().emplaceOrReplace<PlaybackTime>(block, PlaybackTime{static_cast<double>(pick(5))});
    reg().emplaceOrReplace<SoloPlaybackTag>(block);
  } else {
    // Reached by choice 19, and by 17 and 18 when their extra conditions fail.
    pages.push_back(addPage(ecs::nullEntity));
  }
}

TEST_F(PlaybackFrameTrackerTest, SeededPageEditsGiveWhatARunOverEveryPageGives) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    reg().clear();
    made.clear();
    std::mt19937 random(seed);
    std::vector<Entity> pages;
    for (int p = 0; p < 4; ++p) {
      pages.push_back(addPage(ecs::nullEntity));
      for (int b = 0; b < 3; ++b) add(pages.back(), random);
    }
    // A first run before the edits gives the tracker a settled scene to start from.
    editor::PlaybackSystem().update(services);
    for (int step = 0; step < 60; ++step) {
      edit(random, pages);
      // Skipping a third of the runs lets edits pile up, so a single run has to cope with several
      // at once.
      if (random() % 3 == 0) continue;
      editor::PlaybackSystem().update(services);
      // Two thirds of the steps run and a third of those are checked, about 13 of 60 per seed.
      if (random() % 3 != 0) continue;
      const State tracked = state();
      tracker_->everything = true;
      editor::PlaybackSystem().update(services);
      ASSERT_EQ(tracked, state()) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace qor::designblocks
