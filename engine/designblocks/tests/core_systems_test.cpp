// The per-frame block system, the post-layout system, block geometry and
// the systems pass outside the frame loop.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_registry.h"
#include "engine/core/engine_cleanup_service.h"
#include "engine/designblocks/blocks/design/graphic_design_block.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/designblocks/blocks/design/scene_block.h"
#include "engine/designblocks/blocks/decorations/solid_border.h"
#include "engine/designblocks/blocks/fills/solid_color_block.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/design_blocks_walk_tracker.h"
#include "engine/designblocks/systems/post_layout_change_tracker.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/tests/core_test_support.h"
#include "engine/ecs/kept_state.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/graphic_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/text/text_service.h"
#include "engine/types/appearance.h"
#include "engine/types/enums.h"

namespace qor::designblocks::testing {
namespace {

class SystemsTest : public BlockModelTest {
 protected:
  void runBlocks() { DesignBlocksSystem{}.update(services); }
  void runPostLayout() { DesignBlocksPostLayoutSystem{}.update(services); }
  bool alive(Entity e) { return reg().valid(e); }
  std::vector<Entity> generatedChildrenOf(Entity block) {
    std::vector<Entity> out;
    for (const Entity child : children(block)) {
      if (reg().allOf<GeneratedDesignBlockTag>(child)) out.push_back(child);
    }
    return out;
  }
  Entity generator(Entity parent, TestGeneratorProps props) {
    const Entity g = create(kGenerator);
    reg().replace<TestGeneratorProps>(g, props);
    attach(g, parent);
    return g;
  }
};

TEST_F(SystemsTest, TheWalkGoesWaveByWaveWithTheCameraFirst) {
  const SceneTree tree = makeScene();
  const Entity first = create(kGraphic);
  attach(first, tree.page);
  const Entity second = create(kGraphic);
  attach(second, tree.page);
  runBlocks();
  // The camera's own step, then the scene, its children last first, then
  // the page's children last first.
  EXPECT_EQ(callLog().updated, (std::vector<Entity>{tree.camera, tree.scene, tree.page, tree.camera, second, first}));
  for (const Entity e : {tree.scene, tree.camera, tree.page, first, second}) {
    EXPECT_EQ(reg().get<scene::SceneRef>(e).value, tree.scene);
    EXPECT_EQ(reg().get<RootElement>(e).value, e);
  }
  EXPECT_EQ(reg().findStorage<PendingElementProcessTag>()->size(), 0u);
}

TEST_F(SystemsTest, EntitiesWithoutATypeAreWalkedButNotUpdated) {
  const Entity root = reg().create();
  reg().emplace<scene::RootSceneTag>(root);
  reg().emplace<DesignBlockFrame>(root);
  const Entity page = create(kPage);
  attach(page, root);
  reg().emplace<DesignBlockFrame>(page);
  runBlocks();
  EXPECT_EQ(callLog().updated, std::vector<Entity>{page});
}

TEST_F(SystemsTest, WithoutARootSceneOnlyMarkedBlocksAreDestroyed) {
  const Entity page = create(kPage);
  const Entity child = create(kGraphic);
  attach(child, page);
  const Entity other = create(kGraphic);
  reg().emplace<PendingDeletionTag>(page);
  runBlocks();
  EXPECT_TRUE(callLog().updated.empty());
  EXPECT_FALSE(alive(page));
  EXPECT_FALSE(alive(child));
  EXPECT_TRUE(alive(other));
}

TEST_F(SystemsTest, GeneratedBlocksLiveForOneFrameOfTheirGenerator) {
  const SceneTree tree = makeScene();
  const Entity g = generator(tree.page, TestGeneratorProps{});
  runBlocks();
  std::vector<Entity> made = generatedChildrenOf(g);
  ASSERT_EQ(made.size(), 1u);
  const Entity firstMade = made[0];
  const Entity firstFill = fillOf(firstMade);
  EXPECT_EQ(reg().get<GeneratorRelationship>(firstMade).generator, g);
  EXPECT_EQ(reg().get<RootElement>(firstMade).value, g);
  EXPECT_EQ(reg().get<scene::Parent>(firstMade).value, g);
  EXPECT_TRUE(reg().allOf<GeneratedDesignBlockTag>(firstFill));
  EXPECT_EQ(reg().get<GeneratorRelationship>(firstFill).generator, firstMade);

  // A child of the generated block goes with it.
  const Entity grandChild = create(kGraphic);
  attach(grandChild, firstMade);
  runBlocks();
  made = generatedChildrenOf(g);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NE(made[0], firstMade);
  EXPECT_FALSE(alive(firstMade));
  EXPECT_FALSE(alive(firstFill));
  EXPECT_FALSE(alive(grandChild));
  EXPECT_EQ(children(g), made);
}

TEST_F(SystemsTest, AGeneratorThatKeepsItsBlocksKeepsThemAtTheEndOfItsChildren) {
  const SceneTree tree = makeScene();
  TestGeneratorProps props;
  props.designBlocks = 2;
  props.keep = true;
  const Entity g = generator(tree.page, props);
  runBlocks();
  const std::vector<Entity> made = generatedChildrenOf(g);
  ASSERT_EQ(made.size(), 2u);
  const Entity fill = fillOf(made[0]);
  const std::vector<Entity> withRenderBlocks = reg().get<GeneratedBlocks>(g).value;

  int reordered = 0;
  ecs::ScopedConnection listChanges = reg().onUpdate<scene::Children>().connectCallable(
      [&](ecs::Registry&, Entity e) { reordered += e == g ? 1 : 0; });
  runBlocks();
  EXPECT_EQ(children(g), made);
  EXPECT_TRUE(alive(fill));
  EXPECT_EQ(reg().get<GeneratedBlocks>(g).value, withRenderBlocks);
  EXPECT_EQ(reordered, 0) << "back where they were: the list did not change";

  // A child added after them comes first once they are back, and so does
  // one put between them; the list changed.
  const Entity added = create(kGraphic);
  attach(added, g);
  reordered = 0;
  runBlocks();
  EXPECT_EQ(children(g), (std::vector<Entity>{added, made[0], made[1]}));
  EXPECT_EQ(reordered, 1);
  const Entity between = create(kGraphic);
  attach(between, g);
  DesignBlockActions::insertChild(scene(), between, 2, false);
  ASSERT_EQ(children(g), (std::vector<Entity>{added, made[0], between, made[1]}));
  reordered = 0;
  runBlocks();
  EXPECT_EQ(children(g), (std::vector<Entity>{added, between, made[0], made[1]}));
  EXPECT_EQ(reordered, 1);
  reordered = 0;
  runBlocks();
  EXPECT_EQ(children(g), (std::vector<Entity>{added, between, made[0], made[1]}));
  EXPECT_EQ(reordered, 0);

  // One of them gone: all are made anew, the rest destroyed.
  scene().destroyEntity(made[0]);
  runBlocks();
  const std::vector<Entity> remade = generatedChildrenOf(g);
  ASSERT_EQ(remade.size(), 2u);
  EXPECT_FALSE(alive(made[1]));
  EXPECT_FALSE(alive(fill));
  EXPECT_NE(remade[0], made[0]);
  std::vector<Entity> live = children(g);
  std::erase_if(live, [&](Entity e) { return !alive(e); });
  EXPECT_EQ(live, (std::vector<Entity>{added, between, remade[0], remade[1]}));

  // A generator that stops keeping regenerates.
  reg().patch<TestGeneratorProps>(g, [](TestGeneratorProps& p) { p.keep = false; });
  runBlocks();
  EXPECT_FALSE(alive(remade[0]));
  EXPECT_EQ(generatedChildrenOf(g).size(), 2u);
}

TEST_F(SystemsTest, ABlockTheGeneratorAttachedItselfStaysWhereItWasPut) {
  const SceneTree tree = makeScene();
  const Entity holder = create(kGroup);
  attach(holder, tree.page);
  const Entity g = generator(tree.page, TestGeneratorProps{{}, 1, false, holder});
  runBlocks();
  EXPECT_TRUE(children(g).empty());
  ASSERT_EQ(children(holder).size(), 1u);
  EXPECT_TRUE(reg().allOf<GeneratedDesignBlockTag>(children(holder)[0]));
}

// What a destroy takes, by its rule read plainly: everything reachable
// through Children, then, until nothing new is found, every entity whose
// GeneratorRelationship names a root or a collected entity.
std::unordered_set<Entity> takenByTheRule(ecs::Registry& registry, const std::vector<Entity>& roots) {
  std::unordered_set<Entity> taken;
  std::vector<Entity> stack;
  const auto reach = [&](Entity from) {
    if (const auto* children = registry.tryGet<scene::Children>(from)) {
      for (const Entity child : children->value) {
        if (taken.insert(child).second) stack.push_back(child);
      }
    }
  };
  for (const Entity root : roots) reach(root);
  while (!stack.empty()) {
    const Entity e = stack.back();
    stack.pop_back();
    reach(e);
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (const Entity e : registry.view<GeneratorRelationship>()) {
      const Entity generator = registry.get<GeneratorRelationship>(e).generator;
      const bool named = taken.contains(generator) || std::find(roots.begin(), roots.end(), generator) != roots.end();
      if (named && taken.insert(e).second) grew = true;
    }
  }
  return taken;
}

TEST_F(SystemsTest, ADestroyTakesTheSubtreeAndWhatItsBlocksGeneratedWhereverItWasPut) {
  const SceneTree tree = makeScene();
  // A generator whose blocks go to a holder outside it, one inside a group
  // whose blocks (and their fills) are its children, one of a render block,
  // and plain graphics with their fills and shapes.
  const Entity holder = create(kGroup);
  attach(holder, tree.page);
  const Entity away = generator(tree.page, TestGeneratorProps{{}, 2, true, holder});
  const Entity group = create(kGroup);
  attach(group, tree.page);
  const Entity inside = generator(group, TestGeneratorProps{{}, 3, false, ecs::nullEntity});
  std::vector<Entity> graphics;
  for (int i = 0; i < 20; ++i) {
    graphics.push_back(create(kGraphic));
    attach(graphics.back(), i % 2 == 0 ? group : tree.page);
  }
  runBlocks();
  ASSERT_EQ(children(holder).size(), 2u);
  ASSERT_EQ(generatedChildrenOf(inside).size(), 3u);
  for (const Entity root : {away, inside, group, holder, graphics[1], tree.page, tree.scene}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(root));
    const auto expected = takenByTheRule(reg(), {root});
    EXPECT_EQ(DesignBlockUtils::collectDescendants(scene(), {root}), expected);
  }
  EXPECT_EQ(DesignBlockUtils::collectDescendants(scene(), {away, group}), takenByTheRule(reg(), {away, group}));

  // Destroyed one at a time, each takes what the rule says, and the blocks
  // the generator outside put in the holder go with it.
  std::vector<Entity> roots = {away};
  roots.insert(roots.end(), graphics.begin(), graphics.end());
  for (const Entity root : roots) {
    SCOPED_TRACE(static_cast<std::uint32_t>(root));
    const auto taken = takenByTheRule(reg(), {root});
    std::vector<Entity> rest;
    for (const Entity e : reg().entities()) {
      if (e != root && !taken.contains(e)) rest.push_back(e);
    }
    DesignBlockActions::destroyBlock(services, root);
    EXPECT_FALSE(alive(root));
    for (const Entity e : taken) EXPECT_FALSE(alive(e));
    for (const Entity e : rest) EXPECT_TRUE(alive(e));
  }
  for (const Entity e : children(holder)) EXPECT_FALSE(alive(e));
  EXPECT_EQ(generatedChildrenOf(inside).size(), 3u);
}

TEST_F(SystemsTest, AGeneratedRenderBlockIsConnectedButNeverAChild) {
  const SceneTree tree = makeScene();
  const Entity g = generator(tree.page, TestGeneratorProps{{}, 0, true, ecs::nullEntity});
  runBlocks();
  const auto& generated = reg().get<GeneratedBlocks>(g).value;
  ASSERT_EQ(generated.size(), 1u);
  const Entity effect = generated[0];
  EXPECT_TRUE(reg().allOf<GeneratedDesignBlockTag>(effect));
  EXPECT_EQ(reg().get<RenderBlockConnections>(effect).connections, std::unordered_set<Entity>{g});
  EXPECT_EQ(reg().get<RootElement>(effect).value, g);
  EXPECT_TRUE(children(g).empty());
  EXPECT_FALSE(reg().anyOf<scene::Parent>(effect));
  runBlocks();
  EXPECT_FALSE(alive(effect));
}

TEST_F(SystemsTest, DeletionDisconnectsRenderBlocksOfTheWholeSubtree) {
  const SceneTree tree = makeScene();
  const Entity group = create(kGroup);
  attach(group, tree.page);
  const Entity inner = create(kGraphic);
  attach(inner, group);
  const Entity keeper = create(kGraphic);
  attach(keeper, tree.page);
  const Entity innerFill = fillOf(inner);
  const Entity innerShape = shapeOf(inner);
  reg().patch<RenderBlockConnections>(innerShape, [keeper](auto& c) { c.connections.insert(keeper); });

  reg().emplace<PendingDeletionTag>(group);
  runBlocks();
  EXPECT_FALSE(alive(group));
  EXPECT_FALSE(alive(inner));
  EXPECT_FALSE(alive(innerFill));
  EXPECT_TRUE(alive(innerShape));
  EXPECT_TRUE(alive(keeper));
  EXPECT_EQ(reg().findStorage<PendingDeletionTag>()->size(), 0u);
}

// Before the first pass or after steady passes, a generated block whose
// parent goes, or whose parent link names a block that is gone, goes too.
TEST_F(SystemsTest, OrphanedGeneratedBlocksAreDestroyed) {
  services.add(std::make_unique<DesignBlocksWalkTracker>());
  struct Case {
    const char* what;
    int passesBefore;
    // How many generated blocks are linked to a block that is gone (none:
    // their parent goes).
    int relinked;
  };
  for (const Case c : {Case{"before any pass", 0, 0}, Case{"after steady passes", 3, 0},
                       Case{"linked to a block that is gone", 3, 1},
                       Case{"two linked to a block that is gone", 3, 2}}) {
    const Entity parent = create(kGroup);
    std::vector<Entity> orphans;
    for (int i = 0; i < std::max(c.relinked, 1); ++i) {
      orphans.push_back(create(kGraphic));
      reg().emplace<GeneratedDesignBlockTag>(orphans.back());
      attach(orphans.back(), parent);
    }
    for (int i = 0; i < c.passesBefore; ++i) runBlocks();
    ASSERT_TRUE(alive(orphans[0])) << c.what;
    if (c.relinked > 0) {
      const Entity gone = create(kGroup);
      scene().destroyEntity(gone);
      runBlocks();
      for (const Entity orphan : orphans) reg().replace<scene::Parent>(orphan, scene::Parent{gone});
    } else {
      scene().destroyEntity(parent);
    }
    runBlocks();
    for (const Entity orphan : orphans) EXPECT_FALSE(alive(orphan)) << c.what;
    EXPECT_TRUE(alive(parent) || c.relinked == 0) << c.what;
  }
}

// The search of every generated block for orphans, after a block with
// children went, reads their parent links: a kept state of the scene copies
// none of them for it.
TEST_F(SystemsTest, LookingForOrphansCopiesNoParentLinkForAKeptState) {
  services.add(std::make_unique<DesignBlocksWalkTracker>());
  constexpr std::size_t kPage = ecs::Storage<scene::Parent>::kPageSize;
  const Entity parent = create(kGroup);
  for (std::size_t i = 0; i < 3 * kPage; ++i) {
    const Entity generated = create(kGraphic);
    reg().emplace<GeneratedDesignBlockTag>(generated);
    attach(generated, parent);
  }
  const Entity goes = create(kGroup);
  reg().getOrEmplace<scene::Children>(goes);
  for (int i = 0; i < 3; ++i) runBlocks();
  const std::shared_ptr<ecs::KeptState> state = reg().keepState();
  scene().destroyEntity(goes);
  const std::size_t before = reg().keptBytes();
  runBlocks();
  EXPECT_LT(reg().keptBytes() - before, kPage * sizeof(scene::Parent));
  EXPECT_TRUE(alive(parent));
}

TEST_F(SystemsTest, PostLayoutVisitsLaidOutBlocksBreadthFirst) {
  const SceneTree tree = makeScene();
  const Entity group = create(kGroup);
  attach(group, tree.page);
  const Entity inner = create(kGraphic);
  attach(inner, group);
  const Entity sibling = create(kGraphic);
  attach(sibling, tree.page);
  for (const Entity e : {tree.scene, tree.page, inner, sibling}) reg().emplace<DesignBlockFrame>(e);

  runPostLayout();
  // The group has no frame: it is passed through, its child is visited.
  EXPECT_EQ(callLog().postLaidOut, (std::vector<Entity>{tree.scene, tree.page, sibling, inner}));
  runPostLayout();
  EXPECT_EQ(callLog().postLaidOut.size(), 8u);
  EXPECT_EQ(main_->registry.findStorage<PostLayoutScratch>()->size(), 1u);
}

TEST_F(SystemsTest, PostLayoutNeedsACamera) {
  const Entity sceneBlock = create(kScene);
  reg().emplace<scene::RootSceneTag>(sceneBlock);
  reg().emplace<DesignBlockFrame>(sceneBlock);
  runPostLayout();
  EXPECT_TRUE(callLog().postLaidOut.empty());
}

// The shape cache keeps two shapes of every text block and a page title.
TEST_F(SystemsTest, PostLayoutSizesTheShapeCacheByTheTextBlocks) {
  struct CapacitySpy final : text::TextShapeCacheService {
    using TextShapeCacheService::TextShapeCacheService;
    void setCapacity(std::uint64_t capacity) override {
      capacities.push_back(capacity);
      TextShapeCacheService::setCapacity(capacity);
    }
    std::vector<std::uint64_t> capacities;
  };
  auto& cleanup = services.add(std::make_unique<core::EngineCleanupService>());
  auto& cache = services.add(std::make_unique<CapacitySpy>(cleanup));
  const SceneTree tree = makeScene();
  const Entity picture = create(kGraphic);  // not a text block
  attach(picture, tree.page);
  std::vector<Entity> texts;
  const auto addText = [&] {
    const Entity e = create(kGraphic);
    reg().emplace<Text>(e);
    attach(e, tree.page);
    texts.push_back(e);
  };

  struct Case {
    int add;
    int remove;
    std::uint64_t capacity;
  };
  const Case cases[] = {{0, 0, 1}, {1, 0, 3}, {2, 0, 7}, {0, 1, 5}, {0, 2, 1}};
  for (const Case& c : cases) {
    for (int i = 0; i < c.add; ++i) addText();
    for (int i = 0; i < c.remove; ++i) {
      scene().destroyEntity(texts.back());
      texts.pop_back();
    }
    cache.capacities.clear();
    runPostLayout();
    EXPECT_EQ(cache.capacities, std::vector<std::uint64_t>{c.capacity}) << texts.size() << " text blocks";
  }
}

TEST_F(SystemsTest, FrameBoundsFollowTheTransform) {
  const DesignBlockFrame frame{{0.0f, 0.0f, 0.0f}, {10.0f, 4.0f, 0.0f}};
  glm::mat4 quarterTurn(0.0f);
  quarterTurn[0] = glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
  quarterTurn[1] = glm::vec4(-1.0f, 0.0f, 0.0f, 0.0f);
  quarterTurn[2] = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
  quarterTurn[3] = glm::vec4(100.0f, 50.0f, 0.0f, 1.0f);
  const BoundingBox box = DesignBlockUtils::transformFrameBounds(quarterTurn, frame, glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
  EXPECT_EQ(box.min, glm::vec2(100.0f - 8.0f, 50.0f - 1.0f));
  EXPECT_EQ(box.max, glm::vec2(100.0f + 2.0f, 50.0f + 13.0f));
}

TEST_F(SystemsTest, GlobalBoundsOfPagesWithMarginsAndDecorations) {
  const Entity page = create(kPage);
  EXPECT_EQ(DesignBlockUtils::getGlobalBoundingBox(page, scene(), false, true), BoundingBox{});
  EXPECT_TRUE(std::isinf(BoundingBox{}.min.x));

  reg().emplace<DesignBlockFrame>(page, DesignBlockFrame{{0.0f, 0.0f, 0.0f}, {100.0f, 50.0f, 0.0f}});
  reg().emplace<scene::LocalToWorld>(page);
  reg().replace<Page>(page, Page{{}, glm::vec4(1.0f, 2.0f, 3.0f, 4.0f), true});
  EXPECT_EQ(DesignBlockUtils::getGlobalBoundingBox(page, scene(), false, false),
            (BoundingBox{{0.0f, 0.0f}, {100.0f, 50.0f}}));
  EXPECT_EQ(DesignBlockUtils::getGlobalBoundingBox(page, scene(), false, true),
            (BoundingBox{{-1.0f, -2.0f}, {103.0f, 54.0f}}));

  // A title wider than the page widens the bounds only vertically.
  const Entity title = create(kGraphic);
  reg().emplace<PageDecorationTag>(title);
  reg().emplace<Text>(title);
  reg().emplace<PageRef>(title, PageRef{page});
  reg().emplace<scene::SceneRef>(title);
  reg().emplace<DesignBlockFrame>(title, DesignBlockFrame{{0.0f, 0.0f, 0.0f}, {300.0f, 10.0f, 0.0f}});
  glm::mat4 above(1.0f);
  above[3] = glm::vec4(-100.0f, -20.0f, 0.0f, 1.0f);
  reg().emplace<scene::LocalToWorld>(title, scene::LocalToWorld{above});
  EXPECT_EQ(DesignBlockUtils::getGlobalBoundingBox(page, scene(), true, false),
            (BoundingBox{{0.0f, -20.0f}, {100.0f, 50.0f}}));
}

TEST_F(SystemsTest, VisualOutsets) {
  const Entity block = create(kGraphic);
  types::Stroke stroke;
  stroke.enabled = true;
  stroke.width = 4.0f;
  stroke.position = types::StrokePosition::Inner;
  reg().emplace<types::Stroke>(block, stroke);
  EXPECT_EQ(DesignBlockUtils::getVisualOutsets(block, scene()), VisualOutsets{});

  types::DropShadow shadow;
  shadow.enabled = true;
  shadow.xOffset = -3.0f;
  shadow.yOffset = 4.0f;
  shadow.xBlurRadius = 2.0f;
  shadow.yBlurRadius = 2.0f;
  reg().emplace<types::DropShadow>(block, shadow);
  EXPECT_EQ(DesignBlockUtils::getVisualOutsets(block, scene()), (VisualOutsets{{5.0f, 6.0f}, {5.0f, 6.0f}}));

  reg().patch<types::Stroke>(block, [](types::Stroke& s) {
    s.position = types::StrokePosition::Outer;
    s.width = 8.0f;
  });
  EXPECT_EQ(DesignBlockUtils::getVisualOutsets(block, scene()), (VisualOutsets{{8.0f, 8.0f}, {8.0f, 8.0f}}));
  // An invisible shadow colour adds nothing.
  reg().patch<types::DropShadow>(block, [](types::DropShadow& s) { s.color = types::makeSRGBColor(0, 0, 0, 0); });
  reg().patch<types::Stroke>(block, [](types::Stroke& s) { s.enabled = false; });
  EXPECT_EQ(DesignBlockUtils::getVisualOutsets(block, scene()), VisualOutsets{});
}

TEST_F(SystemsTest, FramesOfRenderBlocksAndUnlaidBlocksAreErrors) {
  const Entity block = create(kGraphic);
  const auto fresh = entities::bringSceneUpToDate(services, false);
  ASSERT_TRUE(fresh.hasValue());
  auto fillFrame = DesignBlockUtils::getFrame(*fresh, scene(), fillOf(block));
  ASSERT_FALSE(fillFrame.has_value());
  EXPECT_EQ(fillFrame.error(), "Object of type //test/fill does not have a frame.");
  auto unlaid = DesignBlockUtils::getFrame(*fresh, scene(), block);
  ASSERT_FALSE(unlaid.has_value());
  EXPECT_EQ(unlaid.error(), "Could not get last frame width. Block hasn't been laid out yet.");
}

// A block type whose update has no work in frames in which the block tree
// did not change.
inline constexpr const char* kChangeOnly = "//test/change-only";
struct ChangeOnlyProps : BaseDesignBlockProps {
  bool operator==(const ChangeOnlyProps&) const = default;
};
class ChangeOnlyBlock final : public DesignBlock<ChangeOnlyBlock, ChangeOnlyProps> {
 public:
  void update(core::ServiceRegistry& /*services*/, Entity entity, DesignBlockContext& /*context*/) const override {
    callLog().updated.push_back(entity);
    callLog().updates.push_back("change-only:" + std::to_string(ecs::toIntegral(entity)));
  }
  bool updatesEveryFrame() const override { return false; }
};

// The per-frame block system with the tracker that lets a pass over an
// unchanged tree skip the blocks without per-frame work.
class TrackedWalkTest : public SystemsTest {
 protected:
  TrackedWalkTest() {
    services.add(std::make_unique<DesignBlocksWalkTracker>());
    types_->add(kChangeOnly, std::make_unique<ChangeOnlyBlock>());
  }
  std::vector<Entity> updatedInPass() {
    callLog() = CallLog{};
    runBlocks();
    return callLog().updated;
  }
};

TEST(DesignBlockTypes, OnlyTypesThatReplaceTheEmptyUpdateUpdateEveryFrame) {
  EXPECT_FALSE(SolidBorder{}.updatesEveryFrame());
  EXPECT_FALSE(SolidColorBlock{}.updatesEveryFrame());
  EXPECT_FALSE(GraphicDesignBlock{}.updatesEveryFrame());
  EXPECT_TRUE(PageBlock{}.updatesEveryFrame());
  EXPECT_TRUE(Scene{}.updatesEveryFrame());
  EXPECT_FALSE(TextBlock{}.updatesEveryFrame());
  EXPECT_TRUE(TestGraphicBlock{}.updatesEveryFrame());
  EXPECT_FALSE(ChangeOnlyBlock{}.updatesEveryFrame());
}

TEST_F(TrackedWalkTest, AnUnchangedTreeUpdatesOnlyTheBlocksWithPerFrameWork) {
  const SceneTree tree = makeScene();
  const Entity quietFirst = create(kChangeOnly);
  attach(quietFirst, tree.page);
  const Entity everyFrame = create(kGraphic);
  attach(everyFrame, tree.page);
  const Entity quietLast = create(kChangeOnly);
  attach(quietLast, tree.page);

  EXPECT_EQ(updatedInPass(), (std::vector<Entity>{tree.camera, tree.scene, tree.page, tree.camera, quietLast,
                                                  everyFrame, quietFirst}));
  // The same order, without the blocks that only update on a change.
  const std::vector<Entity> quiet{tree.camera, tree.scene, tree.page, tree.camera, everyFrame};
  EXPECT_EQ(updatedInPass(), quiet);
  // A change of a block's own props is no change of the tree.
  reg().patch<TestGraphicProps>(everyFrame, [](TestGraphicProps& props) { props.value = 3.0f; });
  reg().emplaceOrReplace<ChangeOnlyProps>(quietFirst);
  EXPECT_EQ(updatedInPass(), quiet);
}

// A generator that sets up the blocks it makes (their own root, their
// scene, a request for their update, as a page does with its title) before
// the walk reaches them changes no tree the walk has seen: the next pass
// is quiet, the change-only blocks beside it left out, and so are the
// change-only blocks it made. A change of such a block after the pass is
// a change of the tree.
TEST_F(TrackedWalkTest, WhatAGeneratorSetsUpOfItsNewBlocksLeavesTheNextPassQuiet) {
  for (const bool rewritten : {false, true}) {
    SCOPED_TRACE(rewritten ? "a made block's scene reference rewritten after the pass" : "no change");
    const SceneTree tree = makeScene();
    const Entity watched = create(kChangeOnly);
    attach(watched, tree.page);
    TestGeneratorProps props;
    props.designBlocks = 2;
    props.keep = true;
    props.makes = kChangeOnly;
    props.setsUp = true;
    const Entity g = generator(tree.page, props);
    const std::vector<Entity> first = updatedInPass();
    const std::vector<Entity> made = generatedChildrenOf(g);
    ASSERT_EQ(made.size(), 2u);
    for (const Entity block : {watched, made[0], made[1]}) EXPECT_EQ(std::count(first.begin(), first.end(), block), 1);
    EXPECT_EQ(reg().get<RootElement>(made[0]).value, made[0]);
    std::vector<Entity> quiet{tree.camera, tree.scene, tree.page, tree.camera, g};
    if (rewritten) {
      reg().replace<scene::SceneRef>(made[0], scene::SceneRef{ecs::nullEntity});
      const std::vector<Entity> walked = updatedInPass();
      EXPECT_EQ(std::count(walked.begin(), walked.end(), made[0]), 1);
      EXPECT_EQ(reg().get<scene::SceneRef>(made[0]).value, tree.scene);
    }
    // In another order after a walk of the page.
    std::vector<Entity> next = updatedInPass();
    std::sort(next.begin(), next.end());
    std::sort(quiet.begin(), quiet.end());
    EXPECT_EQ(next, quiet);
    reg().remove<scene::RootSceneTag>(tree.scene);
  }
}

// A request for a block's update made in a pass before the walk updates
// the block is met by that update; one made after it is left for the next
// pass.
TEST_F(TrackedWalkTest, ARequestMadeInAPassIsMetByTheUpdateThatFollowsItThere) {
  struct Case {
    const char* what;
    bool askedBeforeItsUpdate;
  };
  for (const Case& c : {Case{"asked before its update", true}, Case{"asked after its update", false}}) {
    SCOPED_TRACE(c.what);
    const SceneTree tree = makeScene();
    TestGeneratorProps asking;
    asking.designBlocks = 0;
    // The last child first: the block attached later is updated earlier.
    Entity watched = ecs::nullEntity;
    Entity asker = ecs::nullEntity;
    if (c.askedBeforeItsUpdate) {
      watched = create(kChangeOnly);
      attach(watched, tree.page);
      asker = generator(tree.page, asking);
    } else {
      asker = generator(tree.page, asking);
      watched = create(kChangeOnly);
      attach(watched, tree.page);
    }
    runBlocks();
    runBlocks();
    reg().patch<TestGeneratorProps>(asker, [&](TestGeneratorProps& p) { p.asksFor = watched; });
    attach(create(kGraphic), tree.page);
    const std::vector<Entity> whole = updatedInPass();
    EXPECT_EQ(std::count(whole.begin(), whole.end(), watched), 1);
    reg().patch<TestGeneratorProps>(asker, [](TestGeneratorProps& p) { p.asksFor = ecs::nullEntity; });
    const std::vector<Entity> next = updatedInPass();
    EXPECT_EQ(std::count(next.begin(), next.end(), watched), c.askedBeforeItsUpdate ? 0 : 1);
    reg().remove<scene::RootSceneTag>(tree.scene);
  }
}

TEST_F(TrackedWalkTest, AChangedTreeIsWalkedWholeOnceThenQuietAgain) {
  enum class Change { Attached, MovedIntoAnother, Destroyed, Reordered, SceneReferenceRewritten };
  const std::vector<std::pair<Change, const char*>> cases = {
      {Change::Attached, "a block attached"},
      {Change::MovedIntoAnother, "a block moved into another"},
      {Change::Destroyed, "a block destroyed"},
      {Change::Reordered, "children reordered"},
      {Change::SceneReferenceRewritten, "a scene reference rewritten"},
  };
  for (const auto& [change, name] : cases) {
    SCOPED_TRACE(name);
    const SceneTree tree = makeScene();
    const Entity watched = create(kChangeOnly);
    attach(watched, tree.page);
    runBlocks();
    const std::vector<Entity> quiet = updatedInPass();
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), watched), 0);
    // Blocks made for the change are first walked whole, so that only the
    // change itself follows a quiet pass.
    const Entity other = create(change == Change::MovedIntoAnother ? kGroup : kGraphic);
    attach(other, tree.page);
    runBlocks();
    runBlocks();
    switch (change) {
      case Change::Attached:
        attach(create(kChangeOnly), tree.page);
        break;
      case Change::MovedIntoAnother:
        attach(watched, other);
        break;
      case Change::Destroyed:
        DesignBlockActions::destroyBlock(services, other);
        break;
      case Change::Reordered:
        DesignBlockActions::insertChild(scene(), watched, 0, false);
        break;
      case Change::SceneReferenceRewritten:
        reg().replace<scene::SceneRef>(watched, scene::SceneRef{ecs::nullEntity});
        break;
    }
    const std::vector<Entity> whole = updatedInPass();
    EXPECT_EQ(std::count(whole.begin(), whole.end(), watched), 1);
    EXPECT_EQ(reg().get<scene::SceneRef>(watched).value, tree.scene);
    const std::vector<Entity> next = updatedInPass();
    EXPECT_EQ(std::count(next.begin(), next.end(), watched), 0);
    EXPECT_FALSE(next.empty());
    // The next case starts from a new scene.
    reg().remove<scene::RootSceneTag>(tree.scene);
    callLog() = CallLog{};
  }
}

TEST_F(TrackedWalkTest, ARequestedUpdateRunsInTheNextQuietPassOnly) {
  const SceneTree tree = makeScene();
  const Entity everyFrame = create(kGraphic);
  attach(everyFrame, tree.page);
  const Entity watched = create(kChangeOnly);
  attach(watched, tree.page);
  const Entity detached = create(kChangeOnly);
  runBlocks();
  const std::vector<Entity> quiet = updatedInPass();
  auto& tracker = services.get<DesignBlocksWalkTracker>();
  tracker.requestUpdate(watched);
  tracker.requestUpdate(watched);
  // A block outside the scene's tree, which no walk reaches, is updated by
  // itself after the walk, once.
  tracker.requestUpdate(detached);
  std::vector<Entity> requested = quiet;
  requested.push_back(watched);
  requested.push_back(detached);
  EXPECT_EQ(updatedInPass(), requested);
  EXPECT_EQ(updatedInPass(), quiet);
  EXPECT_FALSE(reg().allOf<scene::SceneRef>(detached));
}

// Asks for the update of every block that loses the component: as a
// change of a text's inputs does, also while the text goes.
struct RequestOnRemoval {
  DesignBlocksWalkTracker* tracker = nullptr;
  void request(ecs::Registry& /*registry*/, Entity block) { tracker->requestUpdate(block); }
};

// A block that goes drops its request, made before it went or while its
// components went (before its type went, or after it: a block without its
// type asks for nothing): a block made later under the same id (as a load makes
// the blocks of its document under theirs) asked for nothing, and one
// outside the tree is not updated by itself. (A page there, whose update
// generates its decorations, aborted the pass.)
TEST_F(TrackedWalkTest, ARequestDiesWithItsBlock) {
  makeScene();
  auto& tracker = services.get<DesignBlocksWalkTracker>();
  RequestOnRemoval requester{&tracker};
  std::vector<ecs::ScopedConnection> connections;
  connections.emplace_back(reg().onDestroy<ChangeOnlyProps>().connect<&RequestOnRemoval::request>(requester));
  enum class When { Before, WhileGoing, WithoutType };
  for (const When when : {When::Before, When::WhileGoing, When::WithoutType}) {
    const Entity detached = create(kChangeOnly);
    const Entity other = create(kChangeOnly);
    runBlocks();
    updatedInPass();
    if (when == When::Before) tracker.requestUpdate(detached);
    tracker.requestUpdate(other);
    if (when == When::WithoutType) {
      reg().remove<DesignBlockType>(detached);
      tracker.requestUpdate(detached);
    }
    DesignBlockActions::destroyBlock(services, detached);
    ASSERT_FALSE(reg().valid(detached));
    const Entity again = reg().create(detached);
    ASSERT_EQ(again, detached);
    types_->get(kChangeOnly).initializeEntity(kChangeOnly, services, core::EditorRole::Creator, again, false);
    const std::vector<Entity> updated = updatedInPass();
    EXPECT_EQ(std::count(updated.begin(), updated.end(), again), 0) << static_cast<int>(when);
    EXPECT_EQ(std::count(updated.begin(), updated.end(), other), 1) << static_cast<int>(when);
  }
}

TEST_F(TrackedWalkTest, ABlockWhoseTypeKeyChangesIsUpdatedByItsNewType) {
  const SceneTree tree = makeScene();
  const Entity block = create(kGraphic);
  attach(block, tree.page);
  runBlocks();
  runBlocks();
  reg().replace<DesignBlockType>(block, DesignBlockType{kChangeOnly});
  callLog() = CallLog{};
  runBlocks();
  EXPECT_EQ(callLog().updates, std::vector<std::string>{std::string("change-only:") + std::to_string(ecs::toIntegral(block))});
  EXPECT_EQ(updatedInPass(), (std::vector<Entity>{tree.camera, tree.scene, tree.page, tree.camera}));
}

// What a tracked run and a run that walks the whole tree every pass must
// agree on, pass after pass, while every block type updates every frame:
// which blocks were updated (in a pass that generates new blocks, blocks
// can be updated in another order), the children and the number of blocks.
struct WalkRecord {
  std::vector<Entity> updated;
  std::vector<std::vector<Entity>> children;
  std::size_t blocks = 0;
  bool operator==(const WalkRecord&) const = default;
};

class WalkWorld : public SystemsTest {
 public:
  explicit WalkWorld(bool tracked) {
    if (tracked) services.add(std::make_unique<DesignBlocksWalkTracker>());
  }
  void TestBody() override {}

  // Generators that keep and that remake their blocks, then tree changes
  // and prop changes between passes.
  std::vector<WalkRecord> play() {
    std::vector<WalkRecord> out;
    const SceneTree tree = makeScene();
    const Entity loose = create(kGraphic);
    attach(loose, tree.page);
    const Entity group = create(kGroup);
    attach(group, tree.page);
    const Entity remaking = generator(tree.page, TestGeneratorProps{});
    TestGeneratorProps keeping;
    keeping.designBlocks = 2;
    keeping.keep = true;
    const Entity keeper = generator(group, keeping);
    const auto pass = [&]() {
      callLog() = CallLog{};
      runBlocks();
      WalkRecord record;
      record.updated = callLog().updated;
      std::sort(record.updated.begin(), record.updated.end());
      for (const Entity e : {tree.page, group, remaking, keeper}) record.children.push_back(children(e));
      record.blocks = reg().findStorage<DesignBlockType>()->size();
      out.push_back(std::move(record));
    };
    pass();
    pass();
    reg().patch<TestGraphicProps>(loose, [](TestGraphicProps& props) { props.value = 2.0f; });
    pass();
    attach(create(kGraphic), group);
    pass();
    pass();
    scene().destroyEntity(generatedChildrenOf(keeper).at(0));
    pass();
    pass();
    attach(loose, group);
    pass();
    reg().patch<TestGeneratorProps>(keeper, [](TestGeneratorProps& p) { p.keep = false; });
    pass();
    pass();
    reg().patch<TestGeneratorProps>(remaking, [](TestGeneratorProps& p) { p.designBlocks = 0; });
    pass();
    pass();
    return out;
  }
};

TEST(TrackedWalk, EveryPassMatchesAWalkOfTheWholeTree) {
  const std::vector<WalkRecord> whole = WalkWorld(false).play();
  const std::vector<WalkRecord> tracked = WalkWorld(true).play();
  ASSERT_EQ(whole.size(), tracked.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    SCOPED_TRACE("pass " + std::to_string(i));
    EXPECT_EQ(tracked[i].updated, whole[i].updated);
    EXPECT_EQ(tracked[i].children, whole[i].children);
    EXPECT_EQ(tracked[i].blocks, whole[i].blocks);
  }
}

// Seeded random edits of a scene of several pages, most confined to one or
// two pages (blocks and generators attached, destroyed, moved to another
// page or group, reordered, their scene references rewritten, those of
// generated blocks too; a change-only block now and then; generators that
// make change-only blocks, that set up what they make, that ask for the
// update of a block of the tree), by a tracked run, which walks the
// changed pages only, and by one that walks the whole tree in every pass. After every pass both
// hold the same tree: types, generated marks, scene and root references and
// the lists of children, told apart by place, not by entity (the two may
// generate in another order), and as many updates of blocks that update
// every frame; a change-only block the tracked run updated, the whole walk
// updated too.
class SeededPageWorld : public SystemsTest {
 public:
  explicit SeededPageWorld(bool tracked) {
    if (tracked) services.add(std::make_unique<DesignBlocksWalkTracker>());
    types_->add(kChangeOnly, std::make_unique<ChangeOnlyBlock>());
  }
  void TestBody() override {}

  std::string describe(Entity block, Entity root) {
    const auto& r = reg();
    std::string out = r.get<DesignBlockType>(block).key;
    if (r.allOf<GeneratedDesignBlockTag>(block)) out += " generated";
    const auto* sceneRef = r.tryGet<scene::SceneRef>(block);
    out += sceneRef != nullptr && sceneRef->value == root ? " in-scene" : " elsewhere";
    const auto* rootElement = r.tryGet<RootElement>(block);
    if (rootElement != nullptr && rootElement->value == block) out += " own-root";
    out += " [";
    if (const auto* list = r.tryGet<scene::Children>(block)) {
      for (const Entity child : list->value) out += r.valid(child) ? describe(child, root) + ", " : "gone, ";
    }
    return out + "]";
  }

  std::vector<Entity> below(Entity top) {
    std::vector<Entity> all{top};
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (const Entity child : children(all[i])) all.push_back(child);
    }
    return all;
  }

  // `more` draws what the first edits of the test did not draw, so that
  // `random` draws them as it did.
  void edit(std::mt19937& random, std::mt19937& more, const std::vector<Entity>& pages) {
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto pickMore = [&](std::size_t n) { return static_cast<std::size_t>(more() % n); };
    const Entity page = pages[pick(pages.size())];
    std::vector<Entity> blocks = below(page);
    std::erase_if(blocks, [&](Entity b) { return b == page || reg().allOf<GeneratedDesignBlockTag>(b); });
    std::vector<Entity> parents{page};
    for (const Entity b : blocks) {
      if (reg().get<DesignBlockType>(b).key == kGroup) parents.push_back(b);
    }
    const unsigned choice = random() % 10;
    if (choice < 4 || blocks.empty()) {
      static const char* const kinds[] = {kGraphic, kGroup, kChangeOnly, kGenerator};
      const char* kind = kinds[pick(4)];
      const Entity parent = parents[pick(parents.size())];
      if (kind == kGenerator) {
        TestGeneratorProps props;
        props.designBlocks = 1 + static_cast<int>(pick(2));
        props.keep = pick(2) == 0;
        props.makes = pickMore(2) == 0 ? kChangeOnly : kGraphic;
        props.setsUp = pickMore(2) == 0;
        if (!blocks.empty() && pickMore(3) == 0) props.asksFor = blocks[pickMore(blocks.size())];
        generator(parent, props);
      } else {
        attach(create(kind), parent);
      }
      return;
    }
    const Entity block = blocks[pick(blocks.size())];
    if (choice < 5) {
      DesignBlockActions::destroyBlock(services, block);
    } else if (choice < 7) {
      const Entity other = pages[pick(pages.size())];
      std::vector<Entity> targets{other};
      for (const Entity b : below(other)) {
        if (reg().get<DesignBlockType>(b).key == kGroup) targets.push_back(b);
      }
      const std::vector<Entity> own = below(block);
      std::erase_if(targets, [&](Entity t) { return std::find(own.begin(), own.end(), t) != own.end(); });
      if (!targets.empty()) attach(block, targets[pick(targets.size())]);
    } else if (choice < 9) {
      const Entity parent = reg().get<scene::Parent>(block).value;
      DesignBlockActions::insertChild(scene(), block, static_cast<int>(pick(children(parent).size())), true);
    } else {
      std::vector<Entity> generated = below(page);
      std::erase_if(generated, [&](Entity b) { return !reg().allOf<GeneratedDesignBlockTag>(b); });
      const Entity target = !generated.empty() && pickMore(2) == 0 ? generated[pickMore(generated.size())] : block;
      reg().emplaceOrReplace<scene::SceneRef>(target, scene::SceneRef{ecs::nullEntity});
    }
  }

  struct PassRecord {
    std::string tree;
    std::size_t blocks = 0;
    std::size_t everyFrameUpdates = 0;
    std::vector<std::string> changeOnlyUpdated;
    bool operator==(const PassRecord&) const = default;
  };

  std::vector<PassRecord> play(unsigned seed) {
    std::mt19937 random(seed);
    std::mt19937 more(seed + 1000);
    const SceneTree tree = makeScene();
    std::vector<Entity> pages{tree.page};
    for (int p = 0; p < 4; ++p) {
      pages.push_back(create(kPage));
      attach(pages.back(), tree.scene);
    }
    for (const Entity page : pages) attach(create(kGraphic), page);
    std::vector<PassRecord> out;
    for (int step = 0; step < 40; ++step) {
      edit(random, more, pages);
      if (random() % 3 == 0) continue;
      callLog() = CallLog{};
      runBlocks();
      PassRecord record;
      record.tree = describe(tree.scene, tree.scene);
      record.blocks = reg().findStorage<DesignBlockType>()->size();
      for (const Entity e : callLog().updated) {
        if (!reg().valid(e)) continue;
        if (reg().get<DesignBlockType>(e).key == kChangeOnly) {
          record.changeOnlyUpdated.push_back(pathOf(e));
        } else {
          ++record.everyFrameUpdates;
        }
      }
      std::sort(record.changeOnlyUpdated.begin(), record.changeOnlyUpdated.end());
      out.push_back(std::move(record));
    }
    return out;
  }

  // The block's place: the indexes of its way down from the scene.
  std::string pathOf(Entity block) {
    std::string out;
    for (Entity at = block; reg().allOf<scene::Parent>(at);) {
      const Entity parent = reg().get<scene::Parent>(at).value;
      if (!reg().valid(parent)) break;
      const std::vector<Entity> list = children(parent);
      out = std::to_string(std::find(list.begin(), list.end(), at) - list.begin()) + "." + out;
      at = parent;
    }
    return out;
  }
};

TEST(TrackedWalk, SeededPageEditsMatchAWalkOfTheWholeTree) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto whole = SeededPageWorld(false).play(seed);
    const auto tracked = SeededPageWorld(true).play(seed);
    ASSERT_EQ(whole.size(), tracked.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      SCOPED_TRACE("pass " + std::to_string(i));
      ASSERT_EQ(tracked[i].tree, whole[i].tree);
      EXPECT_EQ(tracked[i].blocks, whole[i].blocks);
      EXPECT_EQ(tracked[i].everyFrameUpdates, whole[i].everyFrameUpdates);
      // The tracked run updates the change-only blocks of the changed pages
      // only; the whole walk updates every one of them.
      for (const std::string& place : tracked[i].changeOnlyUpdated) {
        EXPECT_TRUE(std::binary_search(whole[i].changeOnlyUpdated.begin(), whole[i].changeOnlyUpdated.end(), place))
            << place;
      }
    }
  }
}

// A post-layout run that passes over an unchanged tree without walking it
// and one that walks the whole tree in every pass (both tracking what
// changed) must post-lay out the same blocks in the same order, pass after
// pass, through changes of everything that decides the walk: new blocks and
// lists of children, frames and type keys given to blocks, graphic props
// taken and given back, a fill that starts and stops following its content
// (fill mode, croppable mark, kind, fill) and another root scene.
class PostLayoutWorld : public SystemsTest {
 public:
  explicit PostLayoutWorld(bool wholeWalks) : wholeWalks_(wholeWalks) {
    tracker_ = &services.add(std::make_unique<PostLayoutChangeTracker>());
  }
  void TestBody() override {}

  // Framed blocks of the test graphic type carry GraphicProps, so that the
  // system takes them for graphics: post-laid out only when touched.
  Entity graphicIn(Entity parent) {
    const Entity g = create(kGraphic);
    attach(g, parent);
    reg().emplace<DesignBlockFrame>(g);
    reg().emplace<GraphicProps>(g);
    return g;
  }

  std::vector<std::vector<Entity>> play() {
    std::vector<std::vector<Entity>> out;
    const auto pass = [&] {
      callLog().postLaidOut.clear();
      if (wholeWalks_) tracker_->walkChanged = true;
      runPostLayout();
      out.push_back(callLog().postLaidOut);
    };
    tree = makeScene();
    reg().emplace<DesignBlockFrame>(tree.scene);
    reg().emplace<DesignBlockFrame>(tree.page);
    a = graphicIn(tree.page);
    b = graphicIn(tree.page);
    inner = create(kGroup);
    attach(inner, a);
    reg().emplace<DesignBlockFrame>(inner);
    const Entity unframed = create(kGroup);
    attach(unframed, tree.page);
    const Entity otherScene = create(kScene);
    reg().emplace<DesignBlockFrame>(otherScene);
    attach(create(kCamera), otherScene);
    const Entity otherPage = create(kPage);
    attach(otherPage, otherScene);
    reg().emplace<DesignBlockFrame>(otherPage);
    const auto move = [&](Entity block) {
      reg().patch<DesignBlockFrame>(block, [](DesignBlockFrame& f) { f.origin.x += 1.0f; });
    };

    pass();
    pass();
    move(b);
    pass();
    move(b);
    move(a);
    pass();
    graphicIn(tree.page);
    pass();
    pass();
    reg().patch<scene::Children>(a, [&](scene::Children& c) { std::erase(c.value, inner); });
    pass();
    reg().emplace<DesignBlockFrame>(unframed);
    pass();
    const Entity untyped = reg().create();
    reg().emplace<DesignBlockFrame>(untyped);
    reg().patch<scene::Children>(tree.page, [&](scene::Children& c) { c.value.push_back(untyped); });
    pass();
    reg().emplace<DesignBlockType>(untyped, DesignBlockType{kGroup});
    pass();
    reg().remove<GraphicProps>(a);
    pass();
    reg().emplace<GraphicProps>(a);
    pass();
    reg().emplaceOrReplace<types::ContentFillMode>(b, types::ContentFillMode::Cover);
    pass();
    reg().emplace<editor::CroppableTag>(fillOf(b));
    pass();
    pass();
    const auto* kind = reg().tryGet<DesignBlockKind>(b);
    const DesignBlockKind ownKind = kind != nullptr ? *kind : DesignBlockKind{};
    reg().emplaceOrReplace<DesignBlockKind>(b, DesignBlockKind{"sticker"});
    pass();
    reg().replace<DesignBlockKind>(b, ownKind);
    pass();
    reg().replace<types::ContentFillMode>(b, types::ContentFillMode::Crop);
    pass();
    reg().replace<types::ContentFillMode>(b, types::ContentFillMode::Contain);
    pass();
    reg().replace<Fill>(b, Fill{true, ecs::nullEntity});
    pass();
    reg().replace<Fill>(b, Fill{true, fillOf(a)});
    pass();
    reg().remove<editor::CroppableTag>(fillOf(b));
    pass();
    reg().remove<scene::RootSceneTag>(tree.scene);
    reg().emplace<scene::RootSceneTag>(otherScene);
    pass();
    pass();
    return out;
  }

  SceneTree tree;
  Entity a = ecs::nullEntity;
  Entity b = ecs::nullEntity;
  Entity inner = ecs::nullEntity;

 private:
  bool wholeWalks_;
  PostLayoutChangeTracker* tracker_ = nullptr;
};

TEST(TrackedPostLayout, EveryPassMatchesAWalkOfTheWholeTree) {
  PostLayoutWorld quietWorld(false);
  const std::vector<std::vector<Entity>> quiet = quietWorld.play();
  const std::vector<std::vector<Entity>> whole = PostLayoutWorld(true).play();
  ASSERT_EQ(quiet.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    SCOPED_TRACE("pass " + std::to_string(i));
    EXPECT_EQ(quiet[i], whole[i]);
  }
  // The passes over the unchanged tree left the untouched graphics out.
  const auto& w = quietWorld;
  const std::vector<Entity> all{w.tree.scene, w.tree.page, w.a, w.b, w.inner};
  EXPECT_EQ(quiet[0], all);
  EXPECT_EQ(quiet[1], (std::vector<Entity>{w.tree.scene, w.tree.page, w.inner}));
  EXPECT_EQ(quiet[2], (std::vector<Entity>{w.tree.scene, w.tree.page, w.b, w.inner}));
  EXPECT_EQ(quiet[3], all) << "touched blocks in walk order";
}

// Seeded random edits of a scene of several pages, most confined to one or
// two pages (framed graphics and groups attached, moved, destroyed, moved to
// another page, reordered; a fill that starts and stops following its
// content; graphic props taken and given back), post-laid out by a run that
// walks only the pages the changes are confined to and by one that walks
// the whole tree in every pass: both post-lay out the same blocks in every
// pass, and each page's blocks in the same order.
class SeededPostLayoutWorld : public SystemsTest {
 public:
  explicit SeededPostLayoutWorld(bool wholeWalks) : wholeWalks_(wholeWalks) {
    tracker_ = &services.add(std::make_unique<PostLayoutChangeTracker>());
  }
  void TestBody() override {}

  Entity framed(const char* kind, Entity parent) {
    const Entity g = create(kind);
    attach(g, parent);
    reg().emplace<DesignBlockFrame>(g);
    if (kind == kGraphic) reg().emplace<GraphicProps>(g);
    return g;
  }

  std::vector<Entity> below(Entity top) {
    std::vector<Entity> all{top};
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (const Entity child : children(all[i])) all.push_back(child);
    }
    return all;
  }

  void edit(std::mt19937& random) {
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const Entity page = pages[pick(pages.size())];
    std::vector<Entity> blocks = below(page);
    blocks.erase(blocks.begin());
    const auto groupsOf = [&](Entity top) {
      std::vector<Entity> out{top};
      for (const Entity b : below(top)) {
        if (reg().get<DesignBlockType>(b).key == kGroup) out.push_back(b);
      }
      return out;
    };
    const unsigned choice = random() % 12;
    if (choice < 3 || blocks.empty()) {
      const std::vector<Entity> parents = groupsOf(page);
      framed(pick(3) == 0 ? kGroup : kGraphic, parents[pick(parents.size())]);
      return;
    }
    const Entity block = blocks[pick(blocks.size())];
    const bool graphic = reg().get<DesignBlockType>(block).key == kGraphic;
    if (choice < 5) {
      reg().patch<DesignBlockFrame>(block, [](DesignBlockFrame& f) { f.origin.x += 1.0f; });
    } else if (choice < 6) {
      DesignBlockActions::destroyBlock(services, block);
    } else if (choice < 7) {
      std::vector<Entity> targets = groupsOf(pages[pick(pages.size())]);
      const std::vector<Entity> own = below(block);
      std::erase_if(targets, [&](Entity t) { return std::find(own.begin(), own.end(), t) != own.end(); });
      if (!targets.empty()) attach(block, targets[pick(targets.size())]);
    } else if (choice < 8) {
      const Entity parent = reg().get<scene::Parent>(block).value;
      DesignBlockActions::insertChild(scene(), block, static_cast<int>(pick(children(parent).size())), true);
    } else if (choice < 9 && graphic) {
      reg().emplaceOrReplace<types::ContentFillMode>(block, pick(2) == 0 ? types::ContentFillMode::Cover
                                                                          : types::ContentFillMode::Crop);
    } else if (choice < 10 && graphic) {
      const Entity fill = fillOf(block);
      if (reg().allOf<editor::CroppableTag>(fill)) {
        reg().remove<editor::CroppableTag>(fill);
      } else {
        reg().emplace<editor::CroppableTag>(fill);
      }
    } else if (choice < 11 && graphic) {
      if (reg().allOf<GraphicProps>(block)) {
        reg().remove<GraphicProps>(block);
      } else {
        reg().emplace<GraphicProps>(block);
      }
    } else {
      reg().patch<DesignBlockFrame>(page, [](DesignBlockFrame& f) { f.dimensions.x += 1.0f; });
    }
  }

  // Per pass: the blocks post-laid out, sorted, then those of each page in
  // their order.
  std::vector<std::vector<Entity>> play(unsigned seed) {
    std::mt19937 random(seed);
    const SceneTree tree = makeScene();
    reg().emplace<DesignBlockFrame>(tree.scene);
    pages = {tree.page};
    for (int p = 0; p < 4; ++p) {
      pages.push_back(create(kPage));
      attach(pages.back(), tree.scene);
    }
    for (const Entity page : pages) {
      reg().emplaceOrReplace<DesignBlockFrame>(page);
      framed(kGraphic, page);
    }
    std::vector<std::vector<Entity>> out;
    for (int step = 0; step < 40; ++step) {
      edit(random);
      if (random() % 3 == 0) continue;
      callLog().postLaidOut.clear();
      if (wholeWalks_) tracker_->walkChanged = true;
      runPostLayout();
      std::vector<Entity> all = callLog().postLaidOut;
      std::sort(all.begin(), all.end());
      out.push_back(all);
      for (const Entity page : pages) {
        const std::vector<Entity> own = below(page);
        std::vector<Entity> ordered;
        for (const Entity e : callLog().postLaidOut) {
          if (std::find(own.begin(), own.end(), e) != own.end()) ordered.push_back(e);
        }
        out.push_back(ordered);
      }
    }
    return out;
  }

  std::vector<Entity> pages;

 private:
  bool wholeWalks_;
  PostLayoutChangeTracker* tracker_ = nullptr;
};

TEST(TrackedPostLayout, SeededPageEditsMatchAWalkOfTheWholeTree) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto whole = SeededPostLayoutWorld(true).play(seed);
    const auto tracked = SeededPostLayoutWorld(false).play(seed);
    ASSERT_EQ(whole.size(), tracked.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      ASSERT_EQ(tracked[i], whole[i]);
    }
  }
}

}  // namespace
}  // namespace qor::designblocks::testing
