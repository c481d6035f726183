#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/registration/block_type_registration.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/graphic_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/editor/vector_edit_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/snapping/grid_snap_lines.h"
#include "engine/snapping/handle_snap_system.h"
#include "engine/snapping/snap_candidates.h"

namespace qor::snapping {
namespace {

namespace db = designblocks;

// A 1000 x 1000 page seen at zoom 1 (screen = scene), graphics of 30 x 20
// in rows, the first one selected and dragged by its move handle.
class HandleSnapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.add(std::make_unique<entities::SceneEntitiesService>());
    services.add(std::make_unique<entities::MainEntitiesService>());
    auto& types = services.add(std::make_unique<db::DesignBlocksRegistry>());
    db::registerBuiltInBlockTypes(types);
    db::registerDesignBlocksModuleBlockTypes(types);
    getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);
    const ecs::Entity root = reg().create();
    reg().emplace<scene::SceneTag>(root);
    reg().emplace<scene::RootSceneTag>(root);
    reg().emplace<db::SceneProps>(root);
    const ecs::Entity camera = reg().create();
    reg().emplace<scene::Parent>(camera, scene::Parent{root});
    db::Camera props;
    props.resolution = {1000.0f, 1000.0f};
    reg().emplace<db::Camera>(camera, props);
    reg().emplace<scene::LocalToWorld>(camera, glm::translate(glm::mat4(1.0f), glm::vec3(500.0f, 500.0f, 0.0f)));
    page = placed(root, db::kPageTypeKey, {0, 0}, {1000, 1000});
    reg().emplace<db::PageTag>(page);
    reg().emplace<db::Page>(page);
    std::vector<ecs::Entity> children;
    for (int i = 0; i < 40; ++i) {
      const glm::vec2 at(static_cast<float>((i * 37) % 300), static_cast<float>((i * 53) % 300));
      children.push_back(placed(page, db::kGraphicTypeKey, at, {30, 20}));
      reg().emplace<db::PageRef>(children.back(), db::PageRef{page});
      reg().emplace<scene::SceneRef>(children.back(), scene::SceneRef{root});
    }
    reg().emplace<scene::Children>(page, scene::Children{children});
    dragged = children.front();
    reg().emplace<selection::SelectedTag>(dragged);
    handle = reg().create();
    reg().emplace<editor::DragHandleTag>(handle);
    reg().emplace<editor::ElementMoveHandleTag>(handle);
    reg().emplace<editor::DragState>(handle, editor::DragState::Dragging);
    reg().emplace<editor::HandleDragStartPosition>(handle, editor::HandleDragStartPosition{{15.0f, 10.0f}});
    reg().emplace<editor::HandleDragCurrentPosition>(handle);
    reg().emplace<PositionSnappingTag>(handle);
  }

  ecs::Registry& reg() { return services.get<entities::SceneEntitiesService>().registry; }
  ecs::Entity root() { return reg().get<scene::Parent>(page).value; }

  ecs::Entity placed(ecs::Entity parent, const char* type, glm::vec2 at, glm::vec2 size) {
    const ecs::Entity e = reg().create();
    reg().emplace<scene::Parent>(e, scene::Parent{parent});
    reg().emplace<db::DesignBlockType>(e, db::DesignBlockType{type});
    reg().emplace<db::DesignBlockFrame>(e, db::DesignBlockFrame{{at.x, at.y, 0}, {size.x, size.y, 0}});
    reg().emplace<scene::LocalToWorld>(e, glm::translate(glm::mat4(1.0f), glm::vec3(at, 0.0f)));
    return e;
  }

  struct Outcome {
    glm::vec2 position;
    std::vector<SnapLine> lines;
  };
  Outcome step(glm::vec2 pointer) {
    reg().get<editor::HandleDragCurrentPosition>(handle).value = pointer;
    system.update(services);
    const auto* data = reg().tryGet<PositionSnappingData>(handle);
    return {reg().get<editor::HandleDragCurrentPosition>(handle).value,
            data != nullptr ? data->lines : std::vector<SnapLine>{}};
  }

  core::ServiceRegistry services;
  HandleSnapSystem system;
  ecs::Entity page = ecs::nullEntity;
  ecs::Entity dragged = ecs::nullEntity;
  ecs::Entity handle = ecs::nullEntity;
};

void expectSame(const std::vector<SnapLine>& a, const std::vector<SnapLine>& b, glm::vec2 pointer) {
  ASSERT_EQ(a.size(), b.size()) << pointer.x << "," << pointer.y;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].point, b[i].point) << i;
    EXPECT_EQ(a[i].direction, b[i].direction) << i;
    EXPECT_EQ(a[i].targetStart, b[i].targetStart) << i;
    EXPECT_EQ(a[i].sourceStart, b[i].sourceStart) << i;
    EXPECT_EQ(a[i].sourceEnd, b[i].sourceEnd) << i;
    EXPECT_EQ(a[i].hasSourceExtent, b[i].hasSourceExtent) << i;
    EXPECT_EQ(a[i].isPageLine, b[i].isPageLine) << i;
  }
}

// The guides kept from step to step are those a drag gathering afresh at
// that step shows: held at a snap, moving along one axis, after the dragged
// block itself moved (its segment along the guides moves with it) and after
// the threshold changed.
TEST_F(HandleSnapTest, StepsOfADragShowWhatAFreshGatherShows) {
  struct Case {
    glm::vec2 pointer;
    glm::vec2 blockAt;
    float threshold;
  };
  const Case cases[] = {{{50.0f, 40.0f}, {0, 0}, 4.0f},  {{50.0f, 40.0f}, {0, 0}, 4.0f},
                        {{51.5f, 40.0f}, {0, 0}, 4.0f},  {{51.5f, 44.0f}, {0, 0}, 4.0f},
                        {{51.5f, 44.0f}, {36, 34}, 4.0f}, {{51.5f, 44.0f}, {36, 34}, 8.0f},
                        {{140.0f, 130.0f}, {36, 34}, 8.0f}};
  auto& settings = getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);
  std::size_t snapped = 0;
  for (const Case& c : cases) {
    reg().get<scene::LocalToWorld>(dragged).value = glm::translate(glm::mat4(1.0f), glm::vec3(c.blockAt, 0.0f));
    settings.positionSnappingThreshold = c.threshold;
    const Outcome kept = step(c.pointer);
    reg().remove<SnapCandidates>(handle);
    const Outcome fresh = step(c.pointer);
    EXPECT_EQ(kept.position, fresh.position) << c.pointer.x << "," << c.pointer.y;
    expectSame(kept.lines, fresh.lines, c.pointer);
    snapped += kept.lines.empty() ? 0 : 1;
  }
  EXPECT_GT(snapped, 3u);
}

// A sweep along X with the handle held at one horizontal snap: the guides
// along Y change from step to step, grow and shrink in number, while those
// along X stay behind them, and each step shows what a fresh gather shows.
TEST_F(HandleSnapTest, ASweepAlongXShowsWhatAFreshGatherShows) {
  const auto vertical = [](const std::vector<SnapLine>& lines) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [](const SnapLine& l) { return l.direction.x == 0.0f; }));
  };
  std::size_t lastVertical = 0;
  std::size_t changedBehindKept = 0;
  for (int i = 0; i < 300; ++i) {
    const glm::vec2 pointer(20.0f + 0.7f * static_cast<float>(i), 63.0f);
    const Outcome kept = step(pointer);
    reg().remove<SnapCandidates>(handle);
    const Outcome fresh = step(pointer);
    EXPECT_EQ(kept.position, fresh.position) << pointer.x;
    expectSame(kept.lines, fresh.lines, pointer);
    const std::size_t v = vertical(kept.lines);
    if (v != lastVertical && kept.lines.size() > v) ++changedBehindKept;
    lastVertical = v;
    // The next step keeps what this one showed, with its gathered points.
    step(pointer);
  }
  EXPECT_GT(changedBehindKept, 10u);
}

// Guides along the Y axis come first, each list in collection order (the
// host page's own lines before the blocks'), and each carries the dragged
// element's extent.
TEST_F(HandleSnapTest, AMoveShowsVerticalThenHorizontalGuidesInCollectionOrder) {
  // The dragged block (0, 0, 30 x 20) held with its left edge on x = 37
  // (the second graphic) and its top on y = 0, the page's top edge: as far
  // as a graphic's top at y = 1, and collected first.
  const Outcome out = step({15.0f + 37.5f, 10.0f + 0.5f});
  EXPECT_EQ(out.position, glm::vec2(52.0f, 10.0f));
  ASSERT_FALSE(out.lines.empty());
  std::size_t vertical = 0;
  while (vertical < out.lines.size() && out.lines[vertical].direction.x == 0.0f) ++vertical;
  ASSERT_GT(vertical, 0u);
  ASSERT_LT(vertical, out.lines.size());
  for (std::size_t i = vertical; i < out.lines.size(); ++i) EXPECT_EQ(out.lines[i].direction.y, 0.0f) << i;
  EXPECT_TRUE(out.lines[vertical].isPageLine);
  for (const SnapLine& line : out.lines) {
    EXPECT_TRUE(line.hasSourceExtent);
    if (line.direction.x == 0.0f) {
      EXPECT_EQ(line.sourceEnd.y - line.sourceStart.y, 20.0f);
    }
  }
}

// Targets at equal distance from the handle: the one collected first wins,
// whichever side of the handle it lies on. The guides are every snap point
// within a hundredth of the threshold of the chosen target, in collection
// order, also where that differs from the order of their values: graphics
// collected in the order A, B, C, D, E, F, each giving its left-edge,
// centre and right-edge lines at the value of its left edge.
TEST_F(HandleSnapTest, TiesGoToTheFirstCollectedAndGuidesFollowTheCollection) {
  auto& settings = getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);
  settings.positionSnappingThreshold = 8.0f;  // guides within 0.08
  // Millimetres: the targets keep their fractions instead of being rounded
  // to whole pixels.
  reg().get<db::SceneProps>(root()).designUnit = types::DesignUnit::Millimeter;
  struct Graphic {
    char name;
    float left;
    float top;
  };
  const Graphic graphics[] = {{'A', 700.0625f, 600.0f}, {'B', 699.9375f, 620.0f}, {'C', 700.125f, 640.0f},
                              {'D', 700.0625f, 660.0f}, {'E', 799.9375f, 680.0f}, {'F', 800.0625f, 700.0f}};
  auto& children = reg().get<scene::Children>(page).value;
  for (const Graphic& g : graphics) {
    children.push_back(placed(page, db::kGraphicTypeKey, {g.left, g.top}, {30, 20}));
    reg().emplace<db::PageRef>(children.back(), db::PageRef{page});
    reg().emplace<scene::SceneRef>(children.back(), scene::SceneRef{root()});
  }
  const auto nameOf = [&](const SnapLine& line) {
    for (const Graphic& g : graphics) {
      if (line.targetStart.y == g.top) return g.name;
    }
    return '?';
  };
  struct Case {
    float left;  // where the pointer puts the dragged block's left edge
    float snapped;
    const char* guides;
  };
  const Case cases[] = {
      {700.0f, 700.0625f, "AAACCCDDD"},     // A and B at 0.0625: A was collected first
      {800.0f, 799.9375f, "EEE"},           // E and F at 0.0625: E was collected first
      {699.875f, 699.9375f, "BBB"},         // B nearest; A is 0.125 from it
      {700.1875f, 700.125f, "AAACCCDDD"},   // C nearest; A and D lie within 0.08 of it
  };
  for (const Case& c : cases) {
    // The pointer's y keeps every horizontal line out of reach.
    const Outcome out = step({c.left + 15.0f, 860.0f});
    EXPECT_EQ(out.position, glm::vec2(c.snapped + 15.0f, 860.0f)) << c.left;
    std::string names;
    for (const SnapLine& line : out.lines) names += nameOf(line);
    EXPECT_EQ(names, c.guides) << c.left;
  }
}

// A dragged vector anchor aligns with the other anchors of its path, never
// with itself or with the anchors selected with it; its own extent along a
// guide is its position.
TEST_F(HandleSnapTest, AnAnchorSnapsToTheOtherUnselectedAnchors) {
  reg().remove<editor::ElementMoveHandleTag>(handle);
  reg().emplace<editor::VectorAnchorHandleTag>(handle);
  reg().emplace<editor::HandleScreenPosition>(handle, editor::HandleScreenPosition{{705.0f, 905.0f}});
  const auto anchor = [&](glm::vec2 at, bool selected) {
    const ecs::Entity e = reg().create();
    reg().emplace<editor::VectorAnchorHandleTag>(e);
    reg().emplace<editor::HandleScreenPosition>(e, editor::HandleScreenPosition{at});
    if (selected) reg().emplace<editor::SelectedVectorAnchorTag>(e);
  };
  anchor({700.5f, 650.5f}, false);
  anchor({760.3f, 800.7f}, true);
  struct Case {
    glm::vec2 pointer;
    glm::vec2 snapped;
    std::size_t guides;
  };
  const Case cases[] = {{{702.0f, 900.0f}, {700.5f, 900.0f}, 1},
                        {{761.0f, 850.0f}, {761.0f, 850.0f}, 0},
                        {{706.0f, 903.0f}, {706.0f, 903.0f}, 0}};
  for (const Case& c : cases) {
    const Outcome out = step(c.pointer);
    EXPECT_EQ(out.position, c.snapped) << c.pointer.x;
    ASSERT_EQ(out.lines.size(), c.guides) << c.pointer.x;
    if (c.guides == 0) continue;
    const SnapLine& line = out.lines.front();
    EXPECT_TRUE(line.isPoint);
    EXPECT_EQ(line.targetStart, glm::vec2(700.5f, 650.5f));
    EXPECT_TRUE(line.hasSourceExtent);
    EXPECT_EQ(line.sourceStart, c.snapped);
    EXPECT_EQ(line.sourceEnd, c.snapped);
  }
}

// The host page's grid offers its lines once grid snapping is on.
TEST_F(HandleSnapTest, AMoveSnapsToTheGridOnlyWhileGridSnappingIsOn) {
  auto& settings = getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);
  settings.grid.spacingX = settings.grid.spacingY = 100.0f;
  for (const bool snaps : {false, true}) {
    settings.grid.enabled = true;
    settings.grid.snapEnabled = snaps;
    reg().remove<SnapCandidates>(handle);
    // The left edge 2 px before the grid line at x = 700.
    const Outcome out = step({15.0f + 698.0f, 10.0f + 0.5f});
    EXPECT_EQ(out.position.x, snaps ? 715.0f : 713.0f) << snaps;
    EXPECT_EQ(!out.lines.empty() && out.lines.front().isGridLine, snaps) << snaps;
  }
}

// A grid spacing that is not a number is drawn as lines at every page unit:
// a move snaps to them.
TEST_F(HandleSnapTest, AMoveSnapsToTheDrawnLinesOfAGridWithoutUsableSpacing) {
  auto& settings = getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);
  settings.grid.spacingX = settings.grid.spacingY = std::numeric_limits<float>::quiet_NaN();
  settings.grid.enabled = true;
  settings.grid.snapEnabled = true;
  // The left edge 0.4 px after the grid line at x = 698, far from every block.
  const Outcome out = step({15.0f + 698.4f, 10.0f + 0.5f});
  EXPECT_EQ(out.position.x, 713.0f);
  ASSERT_FALSE(out.lines.empty());
  EXPECT_TRUE(out.lines.front().isGridLine);
}

TEST(GridSnapLines, ALineEverySpacingUpToTheFarEdge) {
  struct Case {
    glm::vec2 size;
    float spacing;
    glm::vec2 axis;
    std::size_t lines;
    float last;
  };
  const glm::mat4 page = glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 20.0f, 0.0f));
  for (const Case c : {Case{{50, 30}, 1.0f, {0, 1}, 50, 60.0f}, Case{{50, 30}, 7.0f, {1, 0}, 4, 48.0f},
                       Case{{50, 30}, 60.0f, {0, 1}, 0, 0.0f}}) {
    std::vector<SnapPoint> points;
    addGridSnapLines(points, page, c.size, c.spacing, c.axis);
    ASSERT_EQ(points.size(), c.lines * 3) << c.spacing;
    if (c.lines == 0) continue;
    const SnapPoint& last = points.back();
    EXPECT_EQ(c.axis.y == 1.0f ? last.position.x : last.position.y, c.last) << c.spacing;
    EXPECT_EQ(last.fraction, 1.0f);
    EXPECT_TRUE(last.isGridLine && last.hasGuideSegment);
    // The guide runs across the whole page.
    EXPECT_EQ(c.axis.y == 1.0f ? last.guideEnd.y - last.guideStart.y : last.guideEnd.x - last.guideStart.x,
              c.axis.y == 1.0f ? c.size.y : c.size.x);
  }
}

// Snapping follows the drawn grid: a spacing that is not a number snaps to
// the lines at every page unit that are drawn for it, and a grid with more
// lines than are drawn offers none.
TEST(GridSnapLines, FollowTheLinesThatAreDrawn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(usableSpacing(nan), 1.0f);
  EXPECT_EQ(usableSpacing(0.25f), 1.0f);
  EXPECT_EQ(usableSpacing(7.0f), 7.0f);
  EXPECT_EQ(gridLineCount(50.0f, 1.0f), 50);
  EXPECT_EQ(gridLineCount(float(kMaxGridLinesPerAxis), 1.0f), kMaxGridLinesPerAxis);
  EXPECT_EQ(gridLineCount(float(kMaxGridLinesPerAxis) + 1.0f, 1.0f), 0);
  const glm::mat4 page(1.0f);
  std::vector<SnapPoint> points;
  addGridSnapLines(points, page, {50.0f, 30.0f}, nan, {0, 1});
  ASSERT_EQ(points.size(), std::size_t(gridLineCount(50.0f, usableSpacing(nan))) * 3);
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].position.x, float(i / 3 + 1)) << i;
  // A spacing-1 grid across a large page is not drawn: nothing to snap to.
  points.clear();
  addGridSnapLines(points, page, {20000.0f, 30.0f}, 1.0f, {0, 1});
  EXPECT_TRUE(points.empty());
  addGridSnapLines(points, page, {20000.0f, 30.0f}, 1.0f, {1, 0});
  EXPECT_EQ(points.size(), std::size_t(30) * 3);
}

}  // namespace
}  // namespace qor::snapping
