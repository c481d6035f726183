// Scaling about an anchor, filling the parent, and crop fitting.
#include <cmath>
#include <limits>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/block_tree.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/scene_passes.h"
#include "engine/layout/scale_fill.h"
#include "engine/layout/scale_plan.h"
#include "engine/layout/tests/layout_fixture.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/settings_access.h"

namespace qor::layout::testing {
namespace {

// Checks scaling of blocks and groups, filling a parent, and fitting a fill's content into its
// block. The tests place blocks on a page of 1080 by 1080, call runAll so that frames exist, apply
// one operation and compare the components it wrote. Scaling and filling write positions and
// sizes, so another runAll is needed before new frames or world matrices can be read. Filling also
// hands back the croppable blocks it resized, whose crops are refitted in a second step. The crop
// arithmetic itself is tested without a scene, on plain sizes.
class Scaling : public LayoutFixture {
 protected:
  Scaling() {
    // The services own the registry and the fixture keeps a plain pointer to it. No block types
    // are added, so blocks here have just the components a test gives them.
    registry_ = &services.add(std::make_unique<designblocks::DesignBlocksRegistry>());
    page = block();
    reg().emplace<Position>(page, 0.0f, 0.0f);
    reg().emplace<Size>(page, 1080.0f, 1080.0f);
  }
  Entity placed(Entity parent, float x, float y, float w, float h) {
    const Entity e = child(parent);
    reg().emplace<Position>(e, x, y);
    reg().emplace<Size>(e, w, h);
    return e;
  }
  designblocks::DesignBlocksRegistry& blockTypes() { return *registry_; }
  // Fills the parent as the operation does: the new sizes first, then the
  // fills of the croppable blocks refit to them.
  bool fill(Entity b, Entity parent) {
    const auto fresh = entities::bringSceneUpToDate(services, true);
    std::vector<Entity> croppable;
    if (!fillParent(*fresh, scene(), b, parent, croppable)) return false;
    // The crops are fitted to the blocks' frames, so the new sizes have to be laid out before the
    // loop below. Without this step the fit would work from the frames of before the fill.
    runAll();
    for (const Entity resized : croppable) fitCropAfterFill(*fresh, services, scene(), resized);
    return true;
  }
  Entity page;

 private:
  designblocks::DesignBlocksRegistry* registry_;
};

TEST_F(Scaling, ScaleKeepsTheAnchorInPlace) {
  const Entity b = placed(page, 10, 20, 100, 50);
  runAll();
  // The anchor counts from the block's own corner, so the fixed point on the page is (10 + 50, 20
  // + 25) = (60, 45). The new corner is (60 - 2 * 50, 45 - 2 * 25) = (-40, -5). Of the two flags,
  // the first lets percent sizes scale and the second turns on rounding.
  scale(scene(), blockTypes(), b, {50, 25}, true, false, 2.0f);
  EXPECT_EQ(reg().get<Position>(b), Position(-40.0f, -5.0f));
  EXPECT_EQ(reg().get<Size>(b), Size(200.0f, 100.0f));
  runAll();
  // An anchor of (0, 0) is the block's corner, so the position stays and the size alone is halved.
  scale(scene(), blockTypes(), b, {0, 0}, true, false, 0.5f);
  EXPECT_EQ(reg().get<Position>(b), Position(-40.0f, -5.0f));
  // A factor that is not a number must leave the block as the halving left it, at 100 by 50.
  scale(scene(), blockTypes(), b, {0, 0}, true, false, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(reg().get<Size>(b), Size(100.0f, 50.0f));
}

TEST_F(Scaling, RoundingRoundsPositionAndWidthOnly) {
  const Entity b = placed(page, 0.4f, 0.6f, 33, 10);
  runAll();
  scale(scene(), blockTypes(), b, {0, 0}, true, true, 1.5f);
  EXPECT_EQ(reg().get<Position>(b), Position(0.0f, 1.0f));
  EXPECT_EQ(reg().get<Size>(b).width, LayoutValue::designUnits(50));
  // The width goes from 33 * 1.5 = 49.5 to 50. The height is not rounded but takes the same
  // correction, 15 * 50 / 49.5 = 15.15, so the block keeps its proportions.
  EXPECT_NEAR(reg().get<Size>(b).height.value, 10.0f * 1.5f * 50.0f / 49.5f, 1e-4f);
}

TEST_F(Scaling, PercentSizesFollowTheFlag) {
  const Entity a = placed(page, 0, 0, 10, 10);
  reg().get<Size>(a) = Size(LayoutValue::percent(0.5f), LayoutValue::autoValue());
  reg().get<Position>(a).type = PositionType::Relative;
  runAll();
  scale(scene(), blockTypes(), a, {0, 0}, false, false, 2.0f);
  EXPECT_EQ(reg().get<Size>(a).width, LayoutValue::percent(0.5f));
  // Scaling turns a block in flow into an absolute one even when its percent width is left alone.
  EXPECT_EQ(reg().get<Position>(a).type, PositionType::Absolute);
  runAll();
  scale(scene(), blockTypes(), a, {0, 0}, true, false, 2.0f);
  // With the flag set the percentage itself is doubled, from 0.5 to 1.0. An auto height has no
  // number to scale and stays auto.
  EXPECT_EQ(reg().get<Size>(a).width, LayoutValue::percent(1.0f));
  EXPECT_EQ(reg().get<Size>(a).height.unit, LayoutUnit::Auto);
}

TEST_F(Scaling, GroupScalesMembersAboutTheWorldPoint) {
  const Entity group = child(page);
  reg().emplace<designblocks::Group>(group);
  reg().emplace<DoNotLayoutTag>(group);
  const Entity a = placed(group, 0, 0, 100, 100);
  const Entity b = placed(group, 300, 100, 100, 100);
  runAll();  // group frame (0, 0) 400 x 200
  scale(scene(), blockTypes(), group, {200, 100}, true, false, 0.5f);
  // Each member's corner moves towards (200, 100) by half its distance: (0, 0) goes to (100, 50)
  // and (300, 100) goes to (250, 100). Both members share the one fixed point, so their
  // arrangement shrinks as a whole.
  EXPECT_EQ(reg().get<Position>(a), Position(100.0f, 50.0f));
  EXPECT_EQ(reg().get<Size>(a), Size(50.0f, 50.0f));
  EXPECT_EQ(reg().get<Position>(b), Position(250.0f, 100.0f));
  // The group gets a size written too, half of its frame of 400 x 200, although layout skips it.
  EXPECT_EQ(reg().get<Size>(group), Size(200.0f, 100.0f));
}

// The plan that a refusing caller asks is the plan it writes: a plan within
// the floats writes what the scale of the systems writes, and one that takes
// a member beyond them stays not finite and writes nothing.
TEST_F(Scaling, APlanBeyondTheFloatsIsNotFiniteAndWritesNothing) {
  struct Case {
    const char* name;
    float farX;
    float factor;
    bool finite;
  };
  // The largest float is about 3.4e38. Doubling 1e37 stays below it, while doubling 3e38 gives
  // 6e38 and does not.
  const Case cases[] = {
      {"within the floats", 1e37f, 2.0f, true},
      {"the far member beyond them", 3e38f, 2.0f, false},
      {"a factor that is no float", 10.0f, std::numeric_limits<float>::infinity(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Entity group = child(page);
    reg().emplace<designblocks::Group>(group);
    reg().emplace<DoNotLayoutTag>(group);
    const Entity near = placed(group, 10, 20, 100, 50);
    const Entity far = placed(group, c.farX, 0, 100, 50);
    runAll();
    const auto fresh = entities::bringSceneUpToDate(services, true);
    const ScalePlan plan = ScalePlan::of(scene(), designblocks::LaidOutScene(*fresh, reg()), group, {0, 0}, true,
                                         false, c.factor);
    EXPECT_EQ(plan.staysFinite(), c.finite);
    plan.write(scene(), blockTypes());
    // The group's frame starts at (10, 0), the anchor.
    const float written = c.finite ? c.factor : 1.0f;
    EXPECT_EQ(reg().get<Position>(near), Position(10.0f, 20.0f * written));
    EXPECT_EQ(reg().get<Size>(near), Size(100.0f * written, 50.0f * written));
    if (c.finite) {
      // The far member keeps its distance from the anchor's x of 10, multiplied by the factor.
      EXPECT_FLOAT_EQ(reg().get<Position>(far).left.value, 10.0f + c.factor * (c.farX - 10.0f));
    } else {
      EXPECT_EQ(reg().get<Position>(far).left.value, c.farX);
    }
  }
}

TEST_F(Scaling, FillParentTakesTheParentsSizeAndClearsTurns) {
  const Entity b = placed(page, 50, 60, 10, 10);
  reg().emplace<scene::EulerRotation>(b, scene::EulerRotation{{0, 0, 1.0f}});
  reg().emplace<scene::Scale>(b, scene::Scale{{-1, 1, 1}});
  runAll();
  EXPECT_TRUE(fill(b, page));
  EXPECT_EQ(reg().get<Size>(b), Size(1080.0f, 1080.0f));
  EXPECT_EQ(reg().get<Position>(b), Position(0.0f, 0.0f));
  // A turned or mirrored block would not lie on the parent's rectangle, so filling resets both its
  // rotation and its scale.
  EXPECT_EQ(reg().get<scene::EulerRotation>(b).value, glm::vec3(0));
  EXPECT_EQ(reg().get<scene::Scale>(b).value, glm::vec3(1));

  // A group parent stands for its nearest regular ancestor; without one the
  // call fails.
  const Entity group = child(page);
  reg().emplace<designblocks::Group>(group);
  const Entity member = placed(group, 1, 1, 5, 5);
  EXPECT_TRUE(fill(member, group));
  EXPECT_EQ(reg().get<Size>(member), Size(1080.0f, 1080.0f));
  const Entity looseGroup = block();
  reg().emplace<designblocks::Group>(looseGroup);
  const Entity other = placed(looseGroup, 1, 1, 5, 5);
  // This group has no parent, so there is no size to take. The call reports failure and the member
  // keeps its 5 by 5.
  EXPECT_FALSE(fill(other, looseGroup));
  EXPECT_EQ(reg().get<Size>(other), Size(5.0f, 5.0f));
}

// Seeded trees of groups and tracks, their blocks at whole or fractional
// places (some in percent, some with their far edges set), on a page away
// from the world's origin: after the fill every block of the tree, group,
// track or leaf, stands where the page stands, as large as the page, and the
// registry sees a bounded number of changes per block. A group's members
// were moved by the group's old origin once they stood at the page's.
TEST_F(Scaling, FillingNestedGroupsLeavesEveryBlockAtTheParentsOrigin) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // The raw generator with a remainder gives the same numbers with every standard library, which
    // the standard distributions do not promise. A failing seed can therefore be repeated
    // anywhere.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    struct Node {
      int parent;
      int kind;  // 0 a block, 1 a group, 2 a track
      float x, y, w, h;
      bool percent, farEdges;
    };
    // Node 0 is the group that gets filled. It also guarantees that the list of containers below
    // is never empty. Parents come before their children in this list, which the creation of the
    // blocks and the upward pass after the fill rely on.
    std::vector<Node> nodes{{-1, 1, 0, 0, 0, 0, false, false}};
    for (int i = 1; i < 60; ++i) {
      std::vector<int> containers;
      for (int j = 0; j < i; ++j) {
        if (nodes[static_cast<std::size_t>(j)].kind != 0) containers.push_back(j);
      }
      // Mostly below the newest container, for deep chains.
      const int parent = pick(3) > 0 ? containers.back() : containers[static_cast<std::size_t>(pick(static_cast<int>(containers.size())))];
      // Even seeds use fractional steps, whose sums get rounded. In odd seeds a step of 65537 can
      // reach 399 * 65537, about 26 million, where a float no longer holds every whole number.
      // Adding and subtracting origins at that size would lose units, and the exact comparisons
      // below would notice.
      const float unitX = seed % 2 == 0 ? 0.37f : (pick(4) == 0 ? 0.25f : (pick(9) == 0 ? 65537.0f : 1.0f));
      const float unitY = seed % 2 == 0 ? 0.29f : 1.0f;
      // The braces fix the order of the draws from left to right, so a seed describes one tree
      // with every compiler. About two in five nodes become groups and one in twenty a track; the
      // rest are blocks.
      nodes.push_back({parent, pick(5) < 2 ? 1 : (pick(12) == 0 ? 2 : 0), pick(400) * unitX, pick(300) * unitY,
                       10.0f + static_cast<float>(pick(50)), 10.0f + static_cast<float>(pick(50)), pick(6) == 0,
                       pick(6) == 0});
    }
    const Entity onPage = placed(page, 300.0f, 200.0f, 640.0f, 480.0f);
    std::vector<Entity> made;
    for (const Node& n : nodes) {
      const Entity e = n.parent < 0 ? child(onPage) : child(made[static_cast<std::size_t>(n.parent)]);
      if (n.kind == 1) reg().emplace<designblocks::Group>(e);
      if (n.kind == 2) reg().emplace<designblocks::Track>(e);
      if (n.kind != 0) reg().emplace<DoNotLayoutTag>(e);
      Position position(n.x, n.y);
      if (n.percent) position.left = LayoutValue::percent(n.x / 1000.0f);
      // The far edge is set in addition to the near one. If filling left it behind, it could still
      // hold the block away from the parent's place or size.
      if (n.farEdges) position.bottom = LayoutValue::designUnits(n.y + 3.0f);
      reg().emplace<Position>(e, position);
      reg().emplace<Size>(e, n.w, n.h);
      made.push_back(e);
    }
    runAll();
    const std::uint64_t before = reg().changeCount();
    std::vector<Entity> croppable;
    const auto fresh = entities::bringSceneUpToDate(services, false);
    ASSERT_TRUE(fillParent(*fresh, scene(), made[0], onPage, croppable));
    // For 60 nodes this allows 720 changes in the registry.
    EXPECT_LE(reg().changeCount() - before, 12 * nodes.size());
    runAll();
    // A group or track with no block below it has no extent to compare.
    std::vector<bool> holdsABlock(nodes.size(), false);
    // Children have higher indices than their parents, so one pass from the end carries the mark
    // from a block up through its whole chain of containers.
    for (std::size_t i = nodes.size(); i-- > 0;) {
      if (nodes[i].kind == 0) holdsABlock[i] = true;
      if (holdsABlock[i] && nodes[i].parent >= 0) holdsABlock[static_cast<std::size_t>(nodes[i].parent)] = true;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (!holdsABlock[i]) continue;
      const glm::mat4& world = reg().get<scene::LocalToWorld>(made[i]).value;
      // The comparison is exact: the world position must be the page's own (300, 200), without
      // rounding left over from the old places.
      EXPECT_EQ(glm::vec2(world[3]), glm::vec2(300.0f, 200.0f)) << "block " << i;
      EXPECT_EQ(glm::vec2(frame(made[i]).dimensions), glm::vec2(640.0f, 480.0f)) << "block " << i;
    }
    // The outer page serves all seeds. Its list of children is emptied by hand, so that the next
    // tree does not start beside entities that are gone.
    for (const Entity e : made) reg().destroy(e);
    reg().destroy(onPage);
    reg().get<scene::Children>(page).value.clear();
  }
}

// A chain of 500 groups, each beside a block of its own, none of them at
// the page's origin: every block ends at the origin, and each is changed a
// bounded number of times.
TEST_F(Scaling, FillingADeepChainOfGroupsChangesEachBlockABoundedNumberOfTimes) {
  Entity container = child(page);
  const Entity top = container;
  std::vector<Entity> blocks;
  for (int depth = 0; depth < 500; ++depth) {
    reg().emplace<designblocks::Group>(container);
    reg().emplace<DoNotLayoutTag>(container);
    blocks.push_back(placed(container, static_cast<float>(1 + depth % 7), static_cast<float>(1 + depth % 5), 10, 10));
    // The new child becomes a group in the next round. After the last round it stays a plain block
    // and closes the chain.
    container = child(container);
  }
  reg().emplace<Position>(container, 1.0f, 1.0f);
  reg().emplace<Size>(container, 10.0f, 10.0f);
  runAll();
  const std::uint64_t before = reg().changeCount();
  std::vector<Entity> croppable;
  const auto fresh = entities::bringSceneUpToDate(services, false);
  ASSERT_TRUE(fillParent(*fresh, scene(), top, page, croppable));
  // There are 500 groups, 500 blocks beside them and the last block, so 1001 in all and at most
  // 12012 changes. Moving the blocks below each group once per level would take over 125,000
  // writes for this chain.
  EXPECT_LE(reg().changeCount() - before, 12u * 1001u);
  blocks.push_back(container);
  for (const Entity each : blocks) {
    EXPECT_EQ(reg().get<Size>(each), Size(1080.0f, 1080.0f));
    // Groups add no offset of their own here, so blocks at every depth end with the same position
    // and size.
    EXPECT_EQ(reg().get<Position>(each), Position(0.0f, 0.0f));
  }
  runAll();
  EXPECT_EQ(frame(top).origin, glm::vec3(0.0f));
  EXPECT_EQ(glm::vec2(frame(top).dimensions), glm::vec2(1080.0f, 1080.0f));
}

TEST_F(Scaling, CroppableTest) {
  const Entity b = block();
  EXPECT_FALSE(isCroppable(scene(), b));
  reg().emplace<editor::CroppableTag>(b);
  EXPECT_TRUE(isCroppable(scene(), b));
  const Entity fill = block();
  reg().emplace<designblocks::Fill>(b, designblocks::Fill{true, fill});
  // Once a block has a fill, the tag on the fill decides, and the block's own tag no longer
  // suffices.
  EXPECT_FALSE(isCroppable(scene(), b));
  reg().emplace<editor::CroppableTag>(fill);
  EXPECT_TRUE(isCroppable(scene(), b));
  reg().emplace<designblocks::DesignBlockKind>(b, designblocks::DesignBlockKind{"sticker"});
  // The kind outweighs the tags: a sticker is not croppable although both the block and its fill
  // are tagged.
  EXPECT_FALSE(isCroppable(scene(), b));
}

// --- crop -----------------------------------------------------------------

struct CropCase {
  // Becomes part of the test's name, so it may hold letters, digits and underscores but no spaces.
  const char* name;
  types::ContentFillMode fit;
  types::HorizontalContentFillAlignment horizontal;
  // In the order scaleX, scaleY, rotation, translationX, translationY. Scales and translations are
  // fractions of the frame.
  types::Crop want;
};

class ContentFillCrop : public ::testing::TestWithParam<CropCase> {};

TEST_P(ContentFillCrop, FitsA400SquareInto200By100) {
  const CropCase& c = GetParam();
  const types::Crop got = contentFillCrop(types::Crop{}, c.fit, {200, 100}, {400, 400}, false, c.horizontal,
                                          types::VerticalContentFillAlignment::Center);
  EXPECT_NEAR(got.scaleX, c.want.scaleX, 1e-5f);
  EXPECT_NEAR(got.scaleY, c.want.scaleY, 1e-5f);
  EXPECT_NEAR(got.translationX, c.want.translationX, 1e-5f);
  EXPECT_NEAR(got.translationY, c.want.translationY, 1e-5f);
}

using HA = types::HorizontalContentFillAlignment;
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentFillCrop,
    ::testing::Values(CropCase{"Cover", types::ContentFillMode::Cover, HA::Center, {1, 2, 0, 0, -0.5f}},
                      CropCase{"Contain", types::ContentFillMode::Contain, HA::Center, {0.5f, 1, 0, 0.25f, 0}},
                      CropCase{"ContainLeft", types::ContentFillMode::Contain, HA::Left, {0.5f, 1, 0, 0, 0}},
                      CropCase{"ContainRight", types::ContentFillMode::Contain, HA::Right, {0.5f, 1, 0, 0.5f, 0}}),
    [](const ::testing::TestParamInfo<CropCase>& param) { return std::string(param.param.name); });

TEST(ContentFillCropRotation, TurnedCoverStillCoversTheFrame) {
  types::Crop templ;
  templ.rotation = 0.3f;
  templ.scaleX = -1.0f;
  const types::Crop got = contentFillCrop(templ, types::ContentFillMode::Cover, {200, 100}, {400, 400}, false,
                                          HA::Center, types::VerticalContentFillAlignment::Center);
  EXPECT_EQ(got.rotation, 0.3f);
  // Without the turn the scales would be 1 and 2. Turned by 0.3, a centred square needs a side of
  // 200 * cos(0.3) + 100 * sin(0.3), about 221, to reach the corners, so both scales grow. The
  // minus sign is the template's flip, which is kept.
  EXPECT_LT(got.scaleX, -1.0f);
  EXPECT_GT(got.scaleY, 2.0f);
}

// Gives the crop tests a suite name of their own on the same page and helpers.
class Cropping : public Scaling {};

TEST_F(Cropping, ApplyContentFillModeFitsAndStoresTheMode) {
  const Entity b = placed(page, 0, 0, 200, 100);
  const Entity fill = block();  // a fill whose source is the frame itself
  reg().emplace<designblocks::Fill>(b, designblocks::Fill{true, fill});
  reg().emplace<types::Crop>(b, types::Crop{-2, 1, 0.3f, 0.1f, 0.1f});
  editor::applyContentFillMode(services, scene(), b, types::ContentFillMode::Crop, true, true);
  EXPECT_FALSE(reg().allOf<types::ContentFillMode>(b));  // no frame yet: nothing written
  runAll();
  editor::applyContentFillMode(services, scene(), b, types::ContentFillMode::Crop, true, true);
  EXPECT_EQ(reg().get<types::ContentFillMode>(b), types::ContentFillMode::Crop);
  // The two flags keep the template's flip and rotation. Just the sign of -2 matters here, as the
  // size of the scale is worked out anew.
  EXPECT_LT(reg().get<types::Crop>(b).scaleX, 0.0f);
  EXPECT_EQ(reg().get<types::Crop>(b).rotation, 0.3f);
  // Reset: no flips, no rotation, Cover.
  editor::applyContentFillMode(services, scene(), b, types::ContentFillMode::Cover, false, false);
  // The content has the frame's own proportions, so covering needs no enlargement and no shift.
  EXPECT_EQ(reg().get<types::Crop>(b), (types::Crop{1, 1, 0, 0, 0}));

  // An image that is not loaded yet keeps the template.
  const Entity image = block();
  reg().emplace<designblocks::ImageFill>(image);
  reg().get<designblocks::Fill>(b).value = image;
  reg().get<types::Crop>(b) = types::Crop{-3, 2, 0.2f, 0.5f, 0.5f};
  editor::applyContentFillMode(services, scene(), b, types::ContentFillMode::Crop, true, true);
  // Without the image's size there is nothing to fit. The flip and the turn stay, while the scales
  // fall back to 1 in magnitude and the translation to 0.
  EXPECT_EQ(reg().get<types::Crop>(b), (types::Crop{-1, 1, 0.2f, 0, 0}));
}

TEST_F(Cropping, SetCropValueRefusesNonFiniteCrops) {
  const Entity b = block();
  editor::setCropValue(services, scene(), b, types::Crop{}, types::Crop{2, 2, 0, 0.1f, 0});
  EXPECT_EQ(reg().get<types::Crop>(b), (types::Crop{2, 2, 0, 0.1f, 0}));
  editor::setCropValue(services, scene(), b, types::Crop{},
                       types::Crop{std::numeric_limits<float>::infinity(), 1, 0, 0, 0});
  // One infinite field refuses the whole crop, so the finite fields are not written either and the
  // earlier value stands.
  EXPECT_EQ(reg().get<types::Crop>(b), (types::Crop{2, 2, 0, 0.1f, 0}));
}

TEST_F(Cropping, FillParentFallsBackToCoverWhileTheImageLoads) {
  const Entity b = placed(page, 5, 5, 10, 10);
  const Entity image = block();
  reg().emplace<designblocks::ImageFill>(image);
  // The tag on the fill is what makes the block count as croppable, so that filling the parent
  // refits its crop.
  reg().emplace<editor::CroppableTag>(image);
  reg().emplace<designblocks::Fill>(b, designblocks::Fill{true, image});
  reg().emplace<types::Crop>(b, types::Crop{-2, 3, 0.4f, 0.2f, 0.2f});
  runAll();
  EXPECT_TRUE(fill(b, page));
  EXPECT_EQ(reg().get<types::ContentFillMode>(b), types::ContentFillMode::Cover);
  // The crop's own flip and rotation survive the fill, but the old zoom of 2 and 3 and the shift
  // belonged to the former frame and are dropped.
  EXPECT_EQ(reg().get<types::Crop>(b), (types::Crop{-1, 1, 0.4f, 0, 0}));
}

}  // namespace
}  // namespace qor::layout::testing
