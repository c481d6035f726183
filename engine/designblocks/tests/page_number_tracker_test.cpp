// What makes a page's number stale: a change of its parent's list of
// children, or of the parent link or page mark of a block in it; the
// lists of other blocks (a sibling's generated title) leave it alone.
#include <gtest/gtest.h>

#include <vector>

#include "engine/designblocks/blocks/design/page_number_tracker.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {
namespace {

using ecs::Entity;

TEST(PageNumberTracker, OnlyAChangeOfItsOwnListMakesAPagesNumberStale) {
  ecs::Registry reg;
  PageNumberTracker tracker;
  tracker.connect(reg);
  const Entity stack = reg.create();
  const Entity other = reg.create();
  std::vector<Entity> pages;
  for (int i = 0; i < 3; ++i) {
    const Entity page = reg.create();
    reg.emplace<PageTag>(page);
    reg.emplace<scene::Parent>(page, scene::Parent{stack});
    pages.push_back(page);
  }
  reg.emplace<scene::Children>(stack, scene::Children{pages});
  reg.emplace<scene::Children>(other);
  const auto numberAll = [&] {
    for (const Entity page : pages) tracker.numbered(page);
  };
  const auto upToDate = [&] {
    std::vector<bool> fresh;
    for (const Entity page : pages) fresh.push_back(tracker.upToDate(page, stack));
    return fresh;
  };
  const std::vector<bool> all(3, true);
  const std::vector<bool> none(3, false);
  EXPECT_EQ(upToDate(), none);  // never numbered
  numberAll();
  EXPECT_EQ(upToDate(), all);

  // A page's own children (its title, its decorations) and another list.
  const Entity title = reg.create();
  reg.emplace<scene::Parent>(title, scene::Parent{pages[1]});
  reg.emplace<scene::Children>(pages[1], scene::Children{{title}});
  reg.patch<scene::Children>(other);
  EXPECT_EQ(upToDate(), all);

  // The parent's list.
  reg.patch<scene::Children>(stack);
  EXPECT_EQ(upToDate(), none);
  numberAll();
  // A block joining the list, a page mark going, a page leaving.
  const Entity joining = reg.create();
  reg.emplace<scene::Parent>(joining, scene::Parent{stack});
  EXPECT_EQ(upToDate(), none);
  numberAll();
  reg.remove<PageTag>(pages[2]);
  EXPECT_EQ(upToDate(), none);
  numberAll();
  // A page's new parent (the list it left tells its own change).
  reg.patch<scene::Parent>(pages[0], [&](scene::Parent& parent) { parent.value = other; });
  EXPECT_FALSE(tracker.upToDate(pages[0], other));

  // Without a registry no page is up to date.
  numberAll();
  tracker.disconnect();
  EXPECT_EQ(upToDate(), none);
}

}  // namespace
}  // namespace qor::designblocks
