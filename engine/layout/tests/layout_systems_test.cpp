// The per-pass layout systems: the flexbox pass over block trees, the
// feedback of adjusted frames, the transforms pass and the group refit.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include "engine/layout/rotation_flip.h"
#include "engine/layout/tests/layout_fixture.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/resources/viewport_culling_service.h"

namespace qor::layout::testing {
namespace {

using designblocks::PreviousDesignBlockFrame;

class LayoutPass : public LayoutFixture {
 protected:
  // scene -> page (800 x 600 design units).
  void makePage() {
    sceneBlock = block();
    page = child(sceneBlock);
    reg().emplace<designblocks::PageTag>(page);
    reg().emplace<Size>(page, 800.0f, 600.0f);
  }
  Entity placed(Entity parent, float x, float y, float w, float h) {
    const Entity e = child(parent);
    reg().emplace<Position>(e, x, y);
    reg().emplace<Size>(e, w, h);
    return e;
  }
  Entity sceneBlock = ecs::nullEntity;
  Entity page = ecs::nullEntity;
};

TEST_F(LayoutPass, PageWithTwoBlocksGetsFramesAndDefaults) {
  makePage();
  const Entity a = placed(page, 10, 20, 100, 50);
  const Entity b = placed(page, 300, 40, 30, 60);
  setFrame(a, 1, 1, 1, 1);
  runLayout();
  // The scene's percentages resolve against an undefined size.
  expectFrame(frame(sceneBlock), 0, 0, 0, 0);
  expectFrame(frame(page), 0, 0, 800, 600);
  expectFrame(frame(a), 10, 20, 100, 50);
  expectFrame(frame(b), 300, 40, 30, 60);
  // The replaced frame is kept; a block that had none gets no previous one.
  EXPECT_EQ(reg().get<PreviousDesignBlockFrame>(a).origin, glm::vec3(1, 1, 0));
  EXPECT_FALSE(reg().allOf<PreviousDesignBlockFrame>(b));
  // Defaults only where missing: the scene got Position (0, 0) and a full
  // Size; the blocks kept theirs.
  EXPECT_EQ(reg().get<Position>(sceneBlock), Position(0.0f, 0.0f));
  EXPECT_EQ(reg().get<Size>(sceneBlock), Size(LayoutValue::percent(1.0f), LayoutValue::percent(1.0f)));
  EXPECT_EQ(reg().get<Position>(a), Position(10.0f, 20.0f));
  // The nodes stay for the next pass: one for the scene and one for the
  // page; the blocks placed absolutely are leaves without nodes.
  EXPECT_EQ(services.get<FlexboxLayoutService>().nodeCount(), 2u);
  EXPECT_EQ(services.get<FlexboxLayoutService>().leafCount(), 2u);
  // A pass that changes no frame changes no previous frame either; one
  // that moves a block keeps the frame it moved from.
  runLayout();
  EXPECT_FALSE(reg().allOf<PreviousDesignBlockFrame>(b));
  EXPECT_EQ(reg().get<PreviousDesignBlockFrame>(a).origin, glm::vec3(1, 1, 0));
  reg().patch<Position>(b, [](Position& p) { p.left.value = 310; });
  runLayout();
  expectFrame(frame(b), 310, 40, 30, 60);
  EXPECT_EQ(reg().get<PreviousDesignBlockFrame>(b).origin, glm::vec3(300, 40, 0));
  EXPECT_EQ(reg().get<PreviousDesignBlockFrame>(a).origin, glm::vec3(1, 1, 0));
}

TEST_F(LayoutPass, UnitsMapToTheParentExtent) {
  makePage();
  const Entity full = child(page);  // no Size: 100 % of the page
  const Entity half = child(page);
  reg().emplace<Position>(half, Position());
  reg().get<Position>(half).left = LayoutValue::percent(0.25f);
  reg().get<Position>(half).top = LayoutValue::autoValue();  // unset, like Undefined
  reg().emplace<Size>(half, LayoutValue::percent(0.5f), LayoutValue::designUnits(10.0f));
  runLayout();
  expectFrame(frame(full), 0, 0, 800, 600);
  expectFrame(frame(half), 200, 0, 400, 10);
}

TEST_F(LayoutPass, GroupTakesItsParentsFrameAndIsTransparent) {
  makePage();
  reg().emplace<Position>(page, 0.0f, 0.0f);
  const Entity group = child(page);
  reg().emplace<designblocks::Group>(group);
  reg().emplace<DoNotLayoutTag>(group);
  reg().emplace<NeedsLayoutTag>(group);
  const Entity member = placed(group, 5, 6, 20, 30);
  runLayout();
  expectFrame(frame(group), 0, 0, 800, 600);
  expectFrame(frame(member), 5, 6, 20, 30);
  EXPECT_TRUE(reg().allOf<NeedsLayoutTag>(group));
  // A group whose parent has no frame keeps its frame, and so gets no
  // previous frame; one given its parent's frame again keeps the frame it
  // had.
  const Entity renderBlock = child(page);
  reg().emplace<designblocks::RenderBlockTag>(renderBlock);
  const Entity looseGroup = child(renderBlock);
  reg().emplace<DoNotLayoutTag>(looseGroup);
  setFrame(looseGroup, 1, 2, 3, 4);
  setFrame(group, 7, 8, 9, 10);
  runLayout();
  expectFrame(frame(looseGroup), 1, 2, 3, 4);
  EXPECT_FALSE(reg().allOf<PreviousDesignBlockFrame>(looseGroup));
  expectFrame(frame(group), 0, 0, 800, 600);
  EXPECT_EQ(reg().get<PreviousDesignBlockFrame>(group).origin, glm::vec3(7, 8, 0));
}

TEST_F(LayoutPass, StackPlacesRelativeChildrenInListOrder) {
  makePage();
  const Entity stack = placed(page, 0, 0, 300, 100);
  reg().emplace<FlexDirection>(stack, FlexDirection::Row);
  const Entity first = placed(stack, 0, 0, 40, 10);
  const Entity second = placed(stack, 0, 0, 60, 10);
  reg().get<Position>(first) = Position();
  reg().get<Position>(second) = Position();
  reg().get<Position>(first).type = PositionType::Relative;
  reg().get<Position>(second).type = PositionType::Relative;
  reg().emplace<Margin>(second, Margin{5.0f, 0.0f, 0.0f, 0.0f});
  runLayout();
  expectFrame(frame(first), 0, 0, 40, 10);
  expectFrame(frame(second), 45, 0, 60, 10);
  // Reordering the list reorders the flow.
  reg().patch<scene::Children>(stack, [&](scene::Children& c) { c.value = {second, first}; });
  runLayout();
  expectFrame(frame(second), 5, 0, 60, 10);
  expectFrame(frame(first), 65, 0, 40, 10);
}

TEST_F(LayoutPass, TurnedFlowItemReservesItsTurnedBox) {
  makePage();
  const Entity stack = placed(page, 0, 0, 300, 400);
  reg().emplace<FlexDirection>(stack, FlexDirection::Column);
  const Entity turned = placed(stack, 0, 0, 100, 50);
  const Entity next = placed(stack, 0, 0, 10, 10);
  for (Entity e : {turned, next}) {
    reg().get<Position>(e) = Position();
    reg().get<Position>(e).type = PositionType::Relative;
  }
  reg().emplace<scene::EulerRotation>(turned, scene::EulerRotation{{0.0f, 0.0f, glm::half_pi<float>()}});
  runLayout();
  // Margins left 50, top 0, right -100, bottom 50: the 50 x 100 box.
  expectFrame(frame(turned), 50, 0, 100, 50);
  expectFrame(frame(next), 0, 100, 10, 10);
  // At exactly 1e-6 the plain margins apply.
  reg().patch<scene::EulerRotation>(turned, [](scene::EulerRotation& r) { r.value.z = 1e-6f; });
  runLayout();
  expectFrame(frame(next), 0, 50, 10, 10);
}

TEST_F(LayoutPass, NeedsLayoutTagGoesRenderRootsStayAlone) {
  makePage();
  const Entity b = placed(page, 0, 0, 10, 10);
  reg().emplace<NeedsLayoutTag>(b);
  const Entity renderRoot = block();
  reg().emplace<designblocks::RenderBlockTag>(renderRoot);
  const Entity renderChild = child(renderRoot);
  const Entity lonely = block();
  runLayout();
  EXPECT_FALSE(reg().allOf<NeedsLayoutTag>(b));
  EXPECT_TRUE(reg().allOf<Position>(renderRoot));
  EXPECT_FALSE(reg().allOf<DesignBlockFrame>(renderRoot));
  EXPECT_FALSE(reg().allOf<DesignBlockFrame>(renderChild));
  EXPECT_FALSE(reg().allOf<Position>(lonely));
}

TEST_F(LayoutPass, CulledPageKeepsItsChildrenFrames) {
  makePage();
  const Entity b = placed(page, 10, 10, 10, 10);
  setFrame(b, 99, 99, 1, 1);
  auto& culling = services.add(std::make_unique<viewport::ViewportCullingService>());
  culling.allVisible = false;
  runLayout();
  expectFrame(frame(page), 0, 0, 800, 600);
  expectFrame(frame(b), 99, 99, 1, 1);
  // As the service does, a change of the pages in view counts as a change.
  culling.visibleEntities = {page};
  ++culling.generation;
  runLayout();
  expectFrame(frame(b), 10, 10, 10, 10);
}

TEST_F(LayoutPass, MalformedTreesEndTheWalk) {
  makePage();
  const Entity b = placed(page, 0, 0, 10, 10);
  // Listed twice and listing its own page: walked once, no hang.
  reg().get<scene::Children>(page).value.push_back(b);
  reg().emplace<scene::Children>(b).value = {page, ecs::makeEntity(12345, 3)};
  runAll();
  expectFrame(frame(b), 0, 0, 10, 10);
  // The scene, the page and b have a node each.
  EXPECT_EQ(services.get<FlexboxLayoutService>().nodeCount(), 3u);
}

TEST_F(LayoutPass, LayoutEventsAreMutedOnlyForTheDefaults) {
  makePage();
  const Entity b = child(page);
  int sizeAdded = 0;
  int frameAdded = 0;
  ecs::ScopedConnection sizeConnection = ecs::Sink(scene().getComponentAddedSignal<Size>()).connectCallable(
      [&](const entities::ComponentAddedEvent<Size>&) { ++sizeAdded; });
  ecs::ScopedConnection frameConnection = ecs::Sink(scene().getComponentAddedSignal<DesignBlockFrame>()).connectCallable(
      [&](const entities::ComponentAddedEvent<DesignBlockFrame>&) { ++frameAdded; });
  runLayout();
  EXPECT_TRUE(reg().allOf<Size>(b));
  EXPECT_EQ(sizeAdded, 0);
  EXPECT_EQ(frameAdded, 3);
  EXPECT_FALSE(scene().componentEventsMuted);
}

// --- feedback -------------------------------------------------------------

struct FeedbackCase {
  const char* name;
  Position position;
  Size size;
  glm::vec4 proposal;  // x, y, w, h
  glm::vec4 adjusted;
  Position wantPosition;
  Size wantSize;
  bool patched;
};

class Feedback : public LayoutFixture, public ::testing::WithParamInterface<FeedbackCase> {};

Position edges(LayoutValue l, LayoutValue t, LayoutValue r, LayoutValue b) {
  Position p;
  p.left = l;
  p.top = t;
  p.right = r;
  p.bottom = b;
  return p;
}

TEST_P(Feedback, WritesAdjustmentsBackInDesignUnits) {
  const FeedbackCase& c = GetParam();
  const Entity b = block();
  reg().emplace<Position>(b, c.position);
  reg().emplace<Size>(b, c.size);
  setFrame(b, c.adjusted.x, c.adjusted.y, c.adjusted.z, c.adjusted.w);
  DesignBlockFrameProposal proposal;
  proposal.origin = {c.proposal.x, c.proposal.y, 0.0f};
  proposal.dimensions = {c.proposal.z, c.proposal.w, 0.0f};
  reg().emplace<DesignBlockFrameProposal>(b, proposal);
  int updates = 0;
  ecs::ScopedConnection connection = ecs::Sink(scene().getComponentUpdatedSignal<Position>()).connectCallable(
      [&](const entities::ComponentUpdatedEvent<Position>&) { ++updates; });
  runFeedback();
  EXPECT_FALSE(reg().allOf<DesignBlockFrameProposal>(b));
  const Position& p = reg().get<Position>(b);
  EXPECT_EQ(p, c.wantPosition);
  EXPECT_EQ(p.left.unit, c.wantPosition.left.unit);
  EXPECT_EQ(p.right.unit, c.wantPosition.right.unit);
  EXPECT_EQ(reg().get<Size>(b), c.wantSize);
  EXPECT_EQ(updates, c.patched ? 1 : 0);
}

const LayoutValue U = LayoutValue::undefined();
const LayoutValue A = LayoutValue::autoValue();
LayoutValue du(float v) { return LayoutValue::designUnits(v); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Feedback,
    ::testing::Values(
        FeedbackCase{"Equal", Position(1, 2), Size(10.0f, 10.0f), {1, 2, 10, 10}, {1, 2, 10, 10},
                     Position(1, 2), Size(10.0f, 10.0f), false},
        FeedbackCase{"WithinTolerance", Position(1, 2), Size(10.0f, 10.0f), {1, 2, 10, 10},
                     {1.00005f, 2, 10, 10.00005f}, Position(1, 2), Size(10.0f, 10.0f), false},
        FeedbackCase{"AutoWidthMoved", Position(1, 2), Size(A, du(10)), {1, 2, 50, 10}, {7, 2, 50, 10},
                     Position(7, 2), Size(A, du(10)), true},
        FeedbackCase{"RightOnly", edges(U, du(0), du(20), U), Size(10.0f, 10.0f), {0, 0, 10, 10}, {5, 0, 10, 10},
                     edges(U, du(0), du(15), U), Size(10.0f, 10.0f), true},
        FeedbackCase{"BothEdges", edges(du(3), du(0), du(20), U), Size(10.0f, 10.0f), {3, 0, 10, 10},
                     {8, 0, 12, 10}, edges(du(8), du(0), du(15), U), Size(12.0f, 10.0f), true},
        FeedbackCase{"NothingAbsoluteStillPatches", edges(U, U, U, U), Size(A, A), {0, 0, 10, 10}, {4, 4, 12, 12},
                     edges(U, U, U, U), Size(A, A), true}),
    [](const ::testing::TestParamInfo<FeedbackCase>& param) { return std::string(param.param.name); });

TEST_F(LayoutFixture, FeedbackIgnoresThirdComponents) {
  const Entity b = block();
  reg().emplace<Position>(b, 1.0f, 1.0f);
  reg().emplace<Size>(b, 5.0f, 5.0f);
  setFrame(b, 1, 1, 5, 5);
  reg().get<DesignBlockFrame>(b).origin.z = 3.0f;
  DesignBlockFrameProposal proposal;
  proposal.origin = {1.0f, 1.0f, 0.0f};
  proposal.dimensions = {5.0f, 5.0f, 0.0f};
  reg().emplace<DesignBlockFrameProposal>(b, proposal);
  // A proposal without a frame stays.
  const Entity noFrame = block();
  reg().emplace<DesignBlockFrameProposal>(noFrame);
  int updates = 0;
  ecs::ScopedConnection connection = ecs::Sink(scene().getComponentUpdatedSignal<Position>()).connectCallable(
      [&](const entities::ComponentUpdatedEvent<Position>&) { ++updates; });
  runFeedback();
  EXPECT_EQ(updates, 0);
  EXPECT_TRUE(reg().allOf<DesignBlockFrameProposal>(noFrame));
}

// --- transforms and groups ------------------------------------------------

TEST_F(LayoutPass, TransformsFollowFramesDownTheTree) {
  makePage();
  reg().emplace<Position>(page, 0.0f, 0.0f);
  const Entity b = placed(page, 10, 20, 5, 5);
  runLayout();
  setFrame(page, 100, 0, 800, 600);  // moved in this pass
  runTransforms();
  EXPECT_EQ(reg().get<scene::LocalToWorld>(b).value[3], glm::vec4(110, 20, 0, 1));
  EXPECT_FALSE(scene().componentEventsMuted);

  auto& culling = services.add(std::make_unique<viewport::ViewportCullingService>());
  culling.allVisible = false;
  setFrame(page, 200, 0, 800, 600);
  runTransforms();
  EXPECT_EQ(reg().get<scene::LocalToWorld>(page).value[3], glm::vec4(200, 0, 0, 1));
  EXPECT_EQ(reg().get<scene::LocalToWorld>(b).value[3], glm::vec4(110, 20, 0, 1));
}

TEST_F(LayoutPass, GroupFitsItsMembersDeepestFirst) {
  makePage();
  reg().emplace<Position>(page, 0.0f, 0.0f);
  const Entity outer = child(page);
  const Entity inner = child(outer);
  for (Entity g : {outer, inner}) {
    reg().emplace<designblocks::Group>(g);
    reg().emplace<DoNotLayoutTag>(g);
  }
  const Entity a = placed(inner, 0, 0, 100, 50);
  const Entity b = placed(inner, 150, 0, 50, 50);
  const Entity c = placed(outer, 0, 300, 10, 10);
  const Entity hidden = placed(outer, 700, 500, 10, 10);
  reg().emplace<designblocks::HiddenTag>(hidden);
  runAll();
  expectFrame(frame(inner), 0, 0, 200, 50);
  EXPECT_EQ(reg().get<Position>(inner), Position(0.0f, 0.0f));
  EXPECT_EQ(reg().get<Size>(inner), Size(200.0f, 50.0f));
  expectFrame(frame(outer), 0, 0, 200, 310);
  // One member moves: the group follows in the same pass, the others stay.
  reg().patch<Position>(b, [](Position& p) { p.left.value = 250.0f; });
  runAll();
  expectFrame(frame(inner), 0, 0, 300, 50);
  expectFrame(frame(a), 0, 0, 100, 50);
  (void)c;
  // A pass in which nothing moved writes nothing.
  int updates = 0;
  ecs::ScopedConnection connection = ecs::Sink(scene().getComponentUpdatedSignal<DesignBlockFrame>()).connectCallable(
      [&](const entities::ComponentUpdatedEvent<DesignBlockFrame>&) { ++updates; });
  runTransforms();
  runGroups();
  EXPECT_EQ(updates, 0);
}

// A leaf inside a chain of groups as deep as a document may nest them, each
// turned by 0.2 against the one around it (as grouping a turned group and
// turning the new group by 0.2 leaves them): every group's frame stays the
// leaf's box in its axes, centred on the leaf, and turning the outermost
// group about its centre keeps the leaf where it is. Measuring a group by
// the box of the turned box inside it grew the frames 1.18 times a level,
// until at about 500 levels they left the floats.
TEST_F(LayoutPass, ATurnedChainOfGroupsKeepsItsLeafAtEveryDepth) {
  makePage();
  reg().emplace<Position>(page, 0.0f, 0.0f);
  constexpr int levels = 4090;
  constexpr float step = 0.2f;
  const glm::vec2 centre(45.0f, 33.0f);
  std::vector<Entity> groups;
  Entity container = page;
  for (int level = 0; level < levels; ++level) {
    container = child(container);
    reg().emplace<designblocks::Group>(container);
    reg().emplace<DoNotLayoutTag>(container);
    const float angle = std::fmod(step * static_cast<float>(level + 1), 6.2831855f);
    reg().emplace<scene::EulerRotation>(container, scene::EulerRotation{{0.0f, 0.0f, angle}});
    groups.push_back(container);
  }
  const float leafAngle = std::fmod(step * static_cast<float>(levels), 6.2831855f);
  const glm::vec2 half(5.0f, 3.0f);
  const glm::vec2 turned(std::cos(leafAngle) * half.x - std::sin(leafAngle) * half.y,
                         std::sin(leafAngle) * half.x + std::cos(leafAngle) * half.y);
  const Entity leaf = placed(container, centre.x - turned.x, centre.y - turned.y, 10, 6);
  reg().emplace<scene::EulerRotation>(leaf, scene::EulerRotation{{0.0f, 0.0f, leafAngle}});
  runAll();
  const auto worldCentre = [&](Entity e) {
    const glm::vec3 d = frame(e).dimensions;
    return glm::vec2(reg().get<scene::LocalToWorld>(e).value * glm::vec4(d.x / 2, d.y / 2, 0.0f, 1.0f));
  };
  const float diagonal = std::sqrt(10.0f * 10.0f + 6.0f * 6.0f);
  for (int level = 0; level < levels; level += 97) {
    SCOPED_TRACE(level);
    const Entity g = groups[static_cast<std::size_t>(level)];
    EXPECT_NEAR(worldCentre(g).x, centre.x, 1e-3f);
    EXPECT_NEAR(worldCentre(g).y, centre.y, 1e-3f);
    EXPECT_GE(frame(g).dimensions.x, 6.0f);
    EXPECT_LE(frame(g).dimensions.x, diagonal + 1e-3f);
    EXPECT_LE(frame(g).dimensions.y, diagonal + 1e-3f);
  }
  // A pass in which nothing moved finds every frame where it left it: a
  // turned group measured through its whole transform moved by a rounding
  // at every pass.
  int updates = 0;
  {
    ecs::ScopedConnection connection =
        ecs::Sink(scene().getComponentUpdatedSignal<DesignBlockFrame>())
            .connectCallable([&](const entities::ComponentUpdatedEvent<DesignBlockFrame>&) { ++updates; });
    runTransforms();
    runGroups();
  }
  EXPECT_EQ(updates, 0);
  setRotation(scene(), groups.front(), 0.6f);
  runAll();
  EXPECT_NEAR(worldCentre(leaf).x, centre.x, 1e-3f);
  EXPECT_NEAR(worldCentre(leaf).y, centre.y, 1e-3f);
  EXPECT_NEAR(reg().get<scene::EulerRotation>(leaf).value.z, leafAngle + 0.4f, 1e-5f);
}

TEST_F(LayoutPass, UnattachedGroupIsNotRefitted) {
  const Entity group = block();
  reg().emplace<designblocks::Group>(group);
  reg().emplace<scene::LocalToParent>(group);
  const Entity member = child(group);
  setFrame(member, 5, 5, 10, 10);
  reg().emplace<scene::LocalToParent>(member);
  setFrame(group, 1, 1, 1, 1);
  runGroups();
  expectFrame(frame(group), 1, 1, 1, 1);
}

}  // namespace
}  // namespace qor::layout::testing
