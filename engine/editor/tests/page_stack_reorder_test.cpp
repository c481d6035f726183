// Reordering the pages of a stack by dragging one of them.
#include <gtest/gtest.h>

#include "engine/editor/pages/page_stack_reorder.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {
namespace {

namespace db = designblocks;

// A vertical stack of equal pages in a registry of its own, so each case starts from an untouched
// order.
struct Stack {
  entities::SceneEntitiesService entities;
  ecs::Entity stack = ecs::nullEntity;
  // Stays in creation order, since the stack's child list is a copy; comparing it with order()
  // shows what a drag moved.
  std::vector<ecs::Entity> pages;

  explicit Stack(int count) {
    auto& reg = entities.registry;
    stack = reg.create();
    db::Stack props;
    props.axis = types::StackAxis::Vertical;
    props.spacing = 20.0f;
    reg.emplace<db::Stack>(stack, props);
    std::vector<ecs::Entity> children;
    for (int i = 0; i < count; ++i) {
      const ecs::Entity p = reg.create();
      reg.emplace<db::PageTag>(p);
      reg.emplace<scene::Parent>(p, scene::Parent{stack});
      // Every frame sits at the origin and no layout runs here, so the expected places follow from
      // height and spacing alone.
      reg.emplace<db::DesignBlockFrame>(p, db::DesignBlockFrame{{0, 0, 0}, {200, 100, 0}});
      pages.push_back(p);
    }
    reg.emplace<scene::Children>(stack, scene::Children{pages});
  }
  std::vector<ecs::Entity> order() const { return entities.registry.get<scene::Children>(stack).value; }
};

TEST(PageStackReorder, ADragOfAPageAndTheSpacingMovesItOnePlace) {
  struct Case {
    float drag;
    std::vector<int> order;
  };
  // Page height 100, spacing 20: a step is 120.
  const Case cases[] = {{170.0f, {1, 0, 2}}, {50.0f, {0, 1, 2}}, {1000.0f, {1, 2, 0}}, {-170.0f, {0, 1, 2}}};
  for (const Case& c : cases) {
    Stack s(3);
    // The result is true even when the order stays, as with drags of 50 and -170. A drag of 1000
    // goes past both other pages and ends at the last place.
    EXPECT_TRUE(reorderPageInStack(s.entities, s.pages[0], true, {0.0f, c.drag}));
    std::vector<ecs::Entity> expected;
    // Case orders are creation indices: {1, 0, 2} means the dragged page 0 now stands second.
    for (const int i : c.order) expected.push_back(s.pages[static_cast<std::size_t>(i)]);
    EXPECT_EQ(s.order(), expected) << c.drag;
  }
}

TEST(PageStackReorder, OnlyAPageDragInsideAStackReorders) {
  Stack s(2);
  EXPECT_FALSE(reorderPageInStack(s.entities, s.pages[0], false, {0.0f, 170.0f}));
  s.entities.registry.patch<db::Stack>(s.stack, [](db::Stack& props) { props.axis = types::StackAxis::Depth; });
  EXPECT_TRUE(reorderPageInStack(s.entities, s.pages[0], true, {0.0f, 170.0f}));
  // Also covers the refused call above, which must have left the order alone.
  EXPECT_EQ(s.order(), s.pages) << "a depth stack keeps its order";
}

}  // namespace
}  // namespace qor::editor
