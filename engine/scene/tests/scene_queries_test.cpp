/*
 * Checks the read-only questions asked of a scene registry: cameras and their matrices, parents
 * and descendants, content bounds, hits at a screen point and the current page. The fixture builds
 * scenes, cameras and blocks component by component, with world transforms written directly, so no
 * layout pass runs and a block's position does not follow from its parent's. Expected values are
 * worked out by hand for the smaller tests. The seeded tests at the end instead compare two ways
 * to the same answer: the full walk over the blocks and the shorter search, with or without kept
 * candidates.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/current_page.h"
#include "engine/scene/current_page_candidates.h"
#include "engine/scene/scene_queries.h"
#include "engine/scene/sorting_order.h"

namespace qor::scene {
namespace {

namespace db = designblocks;

// The tests lay the blocks out by hand, as a pass would.
db::LaidOutScene laidOutOf(const SceneEntitiesService& entities) {
  return db::LaidOutScene::duringPass(entities.registry);
}
using ecs::Entity;

// A scene registry built by hand: blocks with type keys, frames and world
// transforms (translations only unless a test says otherwise).
class SceneQueriesTest : public ::testing::Test {
 protected:
  ecs::Registry& reg() { return entities.registry; }

  // Several scenes can share the registry. Pass root as false for the further ones, since the root
  // scene queries tell the root by its RootSceneTag.
  Entity makeScene(types::SceneLayout layout = types::SceneLayout::Free, bool root = true) {
    const Entity s = reg().create();
    reg().emplace<SceneTag>(s);
    if (root) reg().emplace<RootSceneTag>(s);
    db::SceneProps props;
    props.layout = layout;
    reg().emplace<db::SceneProps>(s, props);
    reg().emplace<db::DesignBlockType>(s, db::DesignBlockType{"//velmar.qor/scene"});
    return s;
  }

  // Creates the parent's Children list on first use, so scenes and blocks start without one. It
  // does not take the child out of a former parent's list; attaching a block a second time would
  // leave it in both.
  void attach(Entity child, Entity parent) {
    reg().emplaceOrReplace<Parent>(child, Parent{parent});
    reg().getOrEmplace<Children>(parent);
    reg().get<Children>(parent).value.push_back(child);
  }

  // A camera at (x, y) of the given resolution and zoom.
  Entity makeCamera(Entity scene, float x = 0.0f, float y = 0.0f, float w = 800.0f, float h = 600.0f,
                    float zoom = 1.0f, float pixelRatio = 1.0f) {
    // Position and world matrix are given the same point. A test that moves the camera afterwards
    // has to replace whichever of the two the query under test reads, or both.
    const Entity c = reg().create();
    db::Camera camera;
    camera.resolution = {w, h};
    camera.zoomLevel = zoom;
    camera.pixelRatio = pixelRatio;
    reg().emplace<db::Camera>(c, camera);
    reg().emplace<db::DesignBlockType>(c, db::DesignBlockType{"//velmar.qor/camera"});
    reg().emplace<layout::Position>(c, layout::Position(x, y));
    reg().emplace<LocalToWorld>(c, LocalToWorld{glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f))});
    reg().emplace<SceneRef>(c, SceneRef{scene});
    attach(c, scene);
    return c;
  }

  // A design block with a frame of w x h whose world origin is (x, y).
  Entity makeBlock(Entity parent, Entity scene, const std::string& key, float x, float y, float w, float h,
                   const std::string& kind = "") {
    // The coordinates are in the world, whatever the parent. A null parent leaves the block
    // without Parent but still in the scene through its SceneRef, which several tests use for
    // loose blocks.
    const Entity b = reg().create();
    reg().emplace<db::DesignBlockTag>(b);
    reg().emplace<db::DesignBlockType>(b, db::DesignBlockType{key});
    reg().emplace<db::DesignBlockKind>(b, db::DesignBlockKind{kind});
    db::DesignBlockFrame frame;
    frame.dimensions = {w, h, 0.0f};
    reg().emplace<db::DesignBlockFrame>(b, frame);
    reg().emplace<LocalToWorld>(b, LocalToWorld{glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f))});
    reg().emplace<SceneRef>(b, SceneRef{scene});
    if (parent != ecs::nullEntity) attach(b, parent);
    return b;
  }

  // A page refers to itself as its page. Blocks made by makeBlock get no PageRef, so for those a
  // test either adds one or relies on the search through the parents.
  Entity makePage(Entity parent, Entity scene, float x, float y, float w = 100.0f, float h = 100.0f) {
    const Entity p = makeBlock(parent, scene, "//velmar.qor/page", x, y, w, h, "page");
    reg().emplace<db::PageTag>(p);
    reg().emplace<db::Page>(p);
    reg().emplace<db::PageRef>(p, db::PageRef{p});
    return p;
  }

  entities::SceneEntitiesService entities;
};

TEST_F(SceneQueriesTest, CameraMatrixMapsWorldPointsToCameraPixels) {
  const Entity scene = makeScene();
  const Entity camera = makeCamera(scene, 0.0f, 0.0f, 800.0f, 600.0f, 2.0f);
  EXPECT_EQ(findCameraOfScene(entities, scene), camera);
  // The camera sits at the world's origin, which falls on the centre of its 800 x 600 pixels. At
  // zoom 2 the point (10, 20) lands at 400 + 2 * 10 = 420 and 300 + 2 * 20 = 340.
  const glm::vec4 p = getCameraMatrix(entities, scene, ecs::nullEntity) * glm::vec4(10.0f, 20.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(p.x, 420.0f);
  EXPECT_FLOAT_EQ(p.y, 340.0f);

  // A moved camera shows its own position at the centre.
  reg().replace<LocalToWorld>(camera, LocalToWorld{glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 20.0f, 0.0f))});
  const glm::vec4 q = getCameraMatrix(entities, scene, camera) * glm::vec4(10.0f, 20.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(q.x, 400.0f);
  EXPECT_FLOAT_EQ(q.y, 300.0f);

  // A null id with version bits set still means "the scene's camera"; a
  // stale id gives the identity.
  const Entity nullWithVersion = ecs::makeEntity(ecs::kEntityIndexMask, 3);
  EXPECT_EQ(getCameraMatrix(entities, scene, nullWithVersion), getCameraMatrix(entities, scene, camera));
  // The same index with the next version: the slot holds a live camera, but the id does not name
  // it. Unlike the null id above, it must not fall back to the scene's camera.
  const Entity stale = ecs::makeEntity(ecs::entityIndex(camera), ecs::entityVersion(camera) + 1);
  EXPECT_EQ(getCameraMatrix(entities, scene, stale), glm::mat4(1.0f));
}

TEST_F(SceneQueriesTest, SceneWithoutCameraHasNoCameraAndTheIdentityMatrix) {
  const Entity scene = makeScene();
  EXPECT_EQ(findCameraOfScene(entities, scene), ecs::nullEntity);
  EXPECT_EQ(getCameraMatrix(entities, scene, ecs::nullEntity), glm::mat4(1.0f));
  // The root scene exists but has no camera, so the ratio falls back to 1.
  EXPECT_FLOAT_EQ(getRootSceneCameraPixelRatio(entities), 1.0f);
}

// Groups are passed over on the way up, so a block in nested groups gets the matrix of the page
// above them. Both groups stand at the origin and the page at (50, 60): stopping at a group would
// return the identity and fail the comparison.
TEST_F(SceneQueriesTest, AncestorWorldMatrixLooksThroughGroupsAndTracks) {
  const Entity scene = makeScene();
  const Entity page = makePage(scene, scene, 50.0f, 60.0f);
  const Entity outer = makeBlock(page, scene, "//velmar.qor/group", 0, 0, 10, 10);
  reg().emplace<db::Group>(outer);
  const Entity inner = makeBlock(outer, scene, "//velmar.qor/group", 0, 0, 10, 10);
  reg().emplace<db::Group>(inner);
  const Entity leaf = makeBlock(inner, scene, "//velmar.qor/graphic", 0, 0, 10, 10);
  EXPECT_EQ(getAncestorWorldMatrix(entities, leaf), reg().get<LocalToWorld>(page).value);

  // Only groups above, the topmost without a parent: the identity; also for
  // a block without parent.
  const Entity looseGroup = makeBlock(ecs::nullEntity, scene, "//velmar.qor/group", 5, 5, 10, 10);
  reg().emplace<db::Group>(looseGroup);
  const Entity looseLeaf = makeBlock(looseGroup, scene, "//velmar.qor/graphic", 5, 5, 1, 1);
  EXPECT_EQ(getAncestorWorldMatrix(entities, looseLeaf), glm::mat4(1.0f));
  EXPECT_EQ(getAncestorWorldMatrix(entities, looseGroup), glm::mat4(1.0f));
}

// A SceneRef decides first, even on an entity that is itself a scene; without one a scene answers
// with itself, and an entity that is neither gives null. The camera lookup by block is stricter
// and needs the SceneRef.
TEST_F(SceneQueriesTest, SceneOfABlock) {
  const Entity scene = makeScene();
  const Entity other = makeScene(types::SceneLayout::Free, false);
  const Entity block = makeBlock(ecs::nullEntity, scene, "//velmar.qor/graphic", 0, 0, 1, 1);
  const Entity sceneWithRef = makeScene(types::SceneLayout::Free, false);
  reg().emplace<SceneRef>(sceneWithRef, SceneRef{other});
  const Entity bare = reg().create();
  EXPECT_EQ(getSceneOf(entities, scene), scene);
  EXPECT_EQ(getSceneOf(entities, block), scene);
  EXPECT_EQ(getSceneOf(entities, sceneWithRef), other);
  EXPECT_EQ(getSceneOf(entities, bare), ecs::nullEntity);
  // A block without SceneRef has no camera, even when it is a scene.
  makeCamera(scene);
  EXPECT_EQ(findCameraOfBlockScene(entities, scene), ecs::nullEntity);
  EXPECT_NE(findCameraOfBlockScene(entities, block), ecs::nullEntity);
}

// The root's camera is made neither first nor last, so taking the first or the last camera in the
// registry would fail. The camera of the destroyed scene stays alive with a SceneRef to an entity
// that is gone, and the search has to pass over it. Its own pixel ratio of 3 tells the root's
// camera from the others, which have 1.
TEST_F(SceneQueriesTest, RootSceneCameraSkipsCamerasOfOtherAndDestroyedScenes) {
  EXPECT_EQ(findRootScene(entities), ecs::nullEntity);
  EXPECT_EQ(findRootSceneCamera(entities), ecs::nullEntity);
  const Entity gone = makeScene(types::SceneLayout::Free, false);
  makeCamera(gone);
  reg().destroy(gone);
  const Entity other = makeScene(types::SceneLayout::Free, false);
  makeCamera(other);
  const Entity root = makeScene();
  const Entity camera = makeCamera(root, 0, 0, 800, 600, 1.0f, 3.0f);
  const Entity later = makeScene(types::SceneLayout::Free, false);
  makeCamera(later);
  EXPECT_EQ(findRootScene(entities), root);
  EXPECT_EQ(findRootSceneCamera(entities), camera);
  EXPECT_FLOAT_EQ(getRootSceneCameraPixelRatio(entities), 3.0f);
}

TEST_F(SceneQueriesTest, RootStackAndPages) {
  const Entity scene = makeScene(types::SceneLayout::VerticalStack);
  makeCamera(scene);
  // Comes before the real stacks to show that the key is compared whole, not by its beginning. The
  // second real stack further down shows that the first one is taken.
  makeBlock(scene, scene, "//velmar.qor/stackX", 0, 0, 1, 1);
  const Entity stack = makeBlock(scene, scene, "//velmar.qor/stack", 0, 0, 1, 1);
  makeBlock(scene, scene, "//velmar.qor/stack", 0, 0, 1, 1);
  EXPECT_EQ(findRootStack(entities), stack);

  const Entity first = makePage(stack, scene, 0, 0);
  // Lies between the two pages and must be left out, while the pages keep their order in the
  // stack.
  makeBlock(stack, scene, "//velmar.qor/graphic", 0, 0, 1, 1);
  const Entity second = makePage(stack, scene, 0, 200);
  EXPECT_EQ(getAllPages(entities), (std::vector<Entity>{first, second}));
}

TEST_F(SceneQueriesTest, VisitHierarchyGoesLevelByLevelWithParents) {
  const Entity scene = makeScene();
  const Entity page = makePage(scene, scene, 0, 0);
  const Entity child1 = makeBlock(page, scene, "//velmar.qor/graphic", 0, 0, 1, 1);
  const Entity child2 = makeBlock(page, scene, "//velmar.qor/graphic", 0, 0, 1, 1);
  // Belongs to child1 but is expected after child2: a depth-first visit would report it before
  // child2.
  const Entity grandchild = makeBlock(child1, scene, "//velmar.qor/graphic", 0, 0, 1, 1);
  std::vector<std::pair<Entity, Entity>> calls;
  const HierarchyVisitor record = [&calls](Entity p, Entity e) { calls.emplace_back(p, e); };
  visitHierarchy(entities, page, record);
  EXPECT_EQ(calls, (std::vector<std::pair<Entity, Entity>>{
                       {scene, page}, {page, child1}, {page, child2}, {child1, grandchild}}));

  // A render block is visited alone, with a null parent.
  calls.clear();
  const Entity fill = reg().create();
  reg().emplace<db::RenderBlockTag>(fill);
  // Attached below child2 although the single visit reports a null parent, so that null comes from
  // the RenderBlockTag and not from a missing parent.
  attach(fill, child2);
  visitHierarchy(entities, fill, record);
  EXPECT_EQ(calls, (std::vector<std::pair<Entity, Entity>>{{ecs::nullEntity, fill}}));

  // Every tree once; a block that was never attached and has no children is
  // not visited.
  calls.clear();
  const Entity loose = reg().create();
  visitAllHierarchies(entities, record);
  // The six are the scene, the page, both children, the grandchild and the fill, which counts here
  // as part of the scene's tree.
  EXPECT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls.front(), (std::pair<Entity, Entity>{ecs::nullEntity, scene}));
  for (const auto& call : calls) EXPECT_NE(call.second, loose);
}

// The block asked about is part of its own answer, in the order of the parent's children. A scene
// has no parent, so its answer is just itself.
TEST_F(SceneQueriesTest, SiblingsLeaveOutGeneratedBlocks) {
  const Entity scene = makeScene();
  const Entity page = makePage(scene, scene, 0, 0);
  const Entity a = makeBlock(page, scene, "//velmar.qor/graphic", 0, 0, 1, 1);
  const Entity generated = makeBlock(page, scene, "//velmar.qor/text", 0, 0, 1, 1);
  reg().emplace<db::GeneratedDesignBlockTag>(generated);
  const Entity b = makeBlock(page, scene, "//velmar.qor/graphic", 0, 0, 1, 1);
  EXPECT_EQ(getSiblings(entities, b), (std::vector<Entity>{a, b}));
  EXPECT_EQ(getSiblings(entities, scene), (std::vector<Entity>{scene}));
}

TEST_F(SceneQueriesTest, DescendantsAndGeneratedBlocks) {
  const Entity scene = makeScene();
  const Entity page = makePage(scene, scene, 0, 0);
  const Entity group = makeBlock(page, scene, "//velmar.qor/group", 0, 0, 1, 1);
  const Entity g1 = makeBlock(group, scene, "//velmar.qor/graphic", 0, 0, 1, 1);
  const Entity g2 = makeBlock(group, scene, "//velmar.qor/graphic", 0, 0, 1, 1);
  // The given block itself is not in the result, only what lies below it.
  EXPECT_EQ(collectDescendantsAndGenerated(entities, {group}), (std::unordered_set<Entity>{g1, g2}));

  // Generated by the page, and generated by that generated block in turn;
  // the children of a block that joined only as generated are not gathered.
  const Entity title = reg().create();
  // Has no Parent, so the page can reach it only through GeneratorRelationship. The three
  // generated blocks cover one made by a given block, one made by a generated block and one made
  // by a descendant.
  reg().emplace<db::GeneratorRelationship>(title, db::GeneratorRelationship{page});
  const Entity titleChild = reg().create();
  attach(titleChild, title);
  const Entity second = reg().create();
  reg().emplace<db::GeneratorRelationship>(second, db::GeneratorRelationship{title});
  const Entity byGraphic = reg().create();
  reg().emplace<db::GeneratorRelationship>(byGraphic, db::GeneratorRelationship{g1});
  // titleChild is missing on purpose. Children are followed down from the page, but from title
  // only the blocks it generated.
  EXPECT_EQ(collectDescendantsAndGenerated(entities, {page}),
            (std::unordered_set<Entity>{group, g1, g2, title, second, byGraphic}));
  // A given block below another given one stays out.
  EXPECT_FALSE(collectDescendantsAndGenerated(entities, {page, group}).contains(group));
}

// The camera stands at the origin, so the viewport's centre is world (0, 0). Both pages cover it
// and count as 0 away. The whole result is compared in order, so a block that should be filtered
// out needs no check of its own.
TEST_F(SceneQueriesTest, NearestToViewportCentreFiltersAndRanks) {
  const Entity scene = makeScene();
  makeCamera(scene, 0.0f, 0.0f);
  // Ranked by distance to the nearest point of the box: 30 right and 40
  // below the centre is 50 away.
  const Entity far = makeBlock(scene, scene, "//velmar.qor/graphic", 30, 40, 10, 10, "shape");
  const Entity insideA = makePage(scene, scene, -50, -50);
  const Entity insideB = makePage(scene, scene, -10, -10, 20, 20);
  const Entity near = makeBlock(scene, scene, "//velmar.qor/graphic", 0, 5, 10, 10, "shape");
  // Despite its name this block now ranks last: its box starts at x = 60, which makes it 60 away
  // against 50 for far.
  reg().replace<LocalToWorld>(near, LocalToWorld{glm::translate(glm::mat4(1.0f), glm::vec3(60.0f, 0.0f, 0.0f))});
  // Never listed: hidden, generated, excluded, zero width, another scene.
  const Entity hidden = makeBlock(scene, scene, "//velmar.qor/graphic", 0, 0, 10, 10, "shape");
  reg().emplace<db::HiddenTag>(hidden);
  const Entity generated = makeBlock(scene, scene, "//velmar.qor/graphic", 0, 0, 10, 10, "shape");
  reg().emplace<db::GeneratedDesignBlockTag>(generated);
  const Entity excluded = makeBlock(scene, scene, "//velmar.qor/graphic", 0, 0, 10, 10, "shape");
  reg().emplace<db::ExcludedInCurrentPlaybackFrameTag>(excluded);
  // Would otherwise touch the centre, so its zero width alone keeps it out.
  makeBlock(scene, scene, "//velmar.qor/graphic", 0, 0, 0, 10, "shape");
  const Entity otherScene = makeScene(types::SceneLayout::Free, false);
  makeBlock(otherScene, otherScene, "//velmar.qor/graphic", 0, 0, 10, 10, "shape");

  const types::OuterMargin2D none;
  // Both pages are 0 away, and a tie goes to the smaller id. The expected order is taken from the
  // ids, so the test does not depend on how the registry hands them out.
  const Entity firstInside = ecs::toIntegral(insideA) < ecs::toIntegral(insideB) ? insideA : insideB;
  const Entity secondInside = firstInside == insideA ? insideB : insideA;
  EXPECT_EQ(findNearestToViewportCenter(entities, laidOutOf(entities), scene, std::nullopt, std::nullopt, none),
            (std::vector<Entity>{firstInside, secondInside, far, near}));
  EXPECT_EQ(findNearestToViewportCenter(entities, laidOutOf(entities), scene, std::string("page"), std::nullopt, none),
            (std::vector<Entity>{firstInside, secondInside}));
  EXPECT_EQ(findNearestToViewportCenter(entities, laidOutOf(entities), scene, std::nullopt,
                                        std::string("//velmar.qor/graphic"), none),
            (std::vector<Entity>{far, near}));
  // Kind and type widen the result when both are given: a block passes if either matches. The two
  // pages match by kind and the two graphics by type, which makes 4. Requiring both would give 0,
  // since the graphics have the kind shape.
  EXPECT_EQ(findNearestToViewportCenter(entities, laidOutOf(entities), scene, std::string("page"),
                                        std::string("//velmar.qor/graphic"), none)
                .size(),
            4u);
  // Without a camera nothing qualifies.
  EXPECT_TRUE(
      findNearestToViewportCenter(entities, laidOutOf(entities), otherScene, std::nullopt, std::nullopt, none).empty());
}

// Insets are in points and the camera has pixel ratio 2, so 100 points cover 200 of the 800
// pixels. The rest runs from pixel 200 to 800 with its centre at 500, which is world x = 100,
// inside the right block. Were the ratio ignored, the centre would be x = 50, as far from one
// block as from the other.
TEST_F(SceneQueriesTest, InsetsMoveTheViewportCentre) {
  const Entity scene = makeScene();
  makeCamera(scene, 0.0f, 0.0f, 800.0f, 600.0f, 1.0f, 2.0f);
  const Entity left = makeBlock(scene, scene, "//velmar.qor/graphic", -5, -5, 10, 10);
  const Entity right = makeBlock(scene, scene, "//velmar.qor/graphic", 95, -5, 10, 10);
  types::OuterMargin2D insets;
  insets.left = 100.0f;
  EXPECT_EQ(
      findNearestToViewportCenter(entities, laidOutOf(entities), scene, std::nullopt, std::nullopt, insets).front(),
      right);
  EXPECT_EQ(findNearestToViewportCenter(entities, laidOutOf(entities), scene, std::nullopt, std::nullopt, {}).front(),
            left);
}

TEST_F(SceneQueriesTest, ContentBoundsOfAFreeScene) {
  const Entity scene = makeScene();
  const Entity camera = makeCamera(scene, -1000.0f, -1000.0f);
  // Given a frame like a block, at (-1000, -1000). The expected minimum of (0, -5) shows that the
  // camera is not measured.
  reg().emplace<db::DesignBlockFrame>(camera);
  const Entity a = makePage(scene, scene, 0, 0);
  const Entity b = makePage(scene, scene, 150, 0);
  auto& margins = reg().get<db::Page>(b);
  margins.marginEnabled = true;
  // Equal on all four sides, so this test does not tell which component belongs to which side.
  // Page b grows from (150, 0)-(250, 100) to (145, -5)-(255, 105), and page a supplies the left
  // edge at 0.
  margins.margin = {5.0f, 5.0f, 5.0f, 5.0f};
  db::BoundingBox box = getSceneContentBounds(entities, scene, true, false);
  EXPECT_EQ(box.min, glm::vec2(0.0f, -5.0f));
  EXPECT_EQ(box.max, glm::vec2(255.0f, 105.0f));

  // A hidden page counts only without skipHidden; a zero-width block after
  // the first is ignored.
  reg().emplace<db::HiddenTag>(b);
  EXPECT_EQ(getSceneContentBounds(entities, scene, true, false).max, glm::vec2(100.0f, 100.0f));
  EXPECT_EQ(getSceneContentBounds(entities, scene, false, false).max, glm::vec2(255.0f, 105.0f));
  // Lies far outside, so counting it would push the maximum to at least 900.
  makePage(scene, scene, 900, 900, 0, 10);
  EXPECT_EQ(getSceneContentBounds(entities, scene, true, false).max, glm::vec2(100.0f, 100.0f));
  (void)a;

  // A scene whose camera is gone measures as the empty box.
  reg().destroy(camera);
  EXPECT_EQ(getSceneContentBounds(entities, scene, true, false), db::BoundingBox{});
}

TEST_F(SceneQueriesTest, ContentBoundsOfAStackedSceneCountOnlyTheStack) {
  const Entity scene = makeScene(types::SceneLayout::VerticalStack);
  makeCamera(scene);
  makeBlock(scene, scene, "//velmar.qor/graphic", -500, -500, 10, 10);  // stray
  // The stack has no size of its own. The expected box comes from its two pages, which reach from
  // y = 0 to 120 + 100 = 220.
  const Entity stack = makeBlock(scene, scene, "//velmar.qor/stack", 0, 0, 0, 0);
  makePage(stack, scene, 0, 0);
  makePage(stack, scene, 0, 120);
  const db::BoundingBox expected{{0.0f, 0.0f}, {100.0f, 220.0f}};
  EXPECT_EQ(getSceneContentBounds(entities, scene, true, false), expected);
  // Without SceneProps the scene is treated as stacked all the same.
  reg().remove<db::SceneProps>(scene);
  EXPECT_EQ(getSceneContentBounds(entities, scene, true, false), expected);
  // A stacked scene without a stack measures empty.
  const Entity bare = makeScene(types::SceneLayout::HorizontalStack, false);
  // With a camera present, the empty box can only come from the missing stack, not from the
  // missing camera that the test above covers.
  makeCamera(bare);
  EXPECT_EQ(getSceneContentBounds(entities, bare, true, false), db::BoundingBox{});
}

TEST_F(SceneQueriesTest, ScreenPointInBlockIncludesEdgesAndFollowsRotation) {
  const Entity scene = makeScene();
  makeCamera(scene, 0.0f, 0.0f, 800.0f, 600.0f, 1.0f);
  const Entity block = makeBlock(scene, scene, "//velmar.qor/graphic", 0, 0, 100, 50);
  // World (0, 0) is camera pixel (400, 300).
  struct Case {
    glm::vec2 point;
    bool inside;
  };
  // The block covers pixels 400 to 500 across and 300 to 350 down. The first two points are
  // opposite corners and count as inside, the next three lie just past an edge, and a NaN
  // coordinate counts as outside.
  for (const Case& c : std::vector<Case>{{{400, 300}, true},
                                         {{500, 350}, true},
                                         {{500.01f, 320}, false},
                                         {{399.9f, 320}, false},
                                         {{450, 350.5f}, false},
                                         {{std::nanf(""), 320}, false}}) {
    EXPECT_EQ(isScreenPointInBlock(entities, laidOutOf(entities), block, c.point), c.inside)
        << c.point.x << "," << c.point.y;
  }
  // Turned by 90 degrees about its origin the frame covers x in [-50, 0].
  reg().replace<LocalToWorld>(
      block, LocalToWorld{glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f))});
  // Pixel (380, 350) is world (-20, 50), which only the turned frame covers. Pixel (420, 310) is
  // world (20, 10), inside before the turn and outside after it, so a test against the unturned
  // box would fail both checks.
  EXPECT_TRUE(isScreenPointInBlock(entities, laidOutOf(entities), block, {380.0f, 350.0f}));
  EXPECT_FALSE(isScreenPointInBlock(entities, laidOutOf(entities), block, {420.0f, 310.0f}));
  // No scene: never inside.
  reg().remove<SceneRef>(block);
  EXPECT_FALSE(isScreenPointInBlock(entities, laidOutOf(entities), block, {380.0f, 350.0f}));
}

// Everything here covers world (75, 75), so what is missing from the result was left out by a rule
// and not by its place. Hits come back by falling GlobalSortingOrder: upper 5, inner 3, lower 1.
TEST_F(SceneQueriesTest, BlocksAtAScreenPointTopmostFirst) {
  const Entity scene = makeScene();
  makeCamera(scene, 0.0f, 0.0f, 800.0f, 600.0f, 1.0f);
  const Entity page = makePage(scene, scene, 0, 0, 200, 200);
  const Entity lower = makeBlock(page, scene, "//velmar.qor/graphic", 0, 0, 100, 100);
  reg().emplace<GlobalSortingOrder>(lower, GlobalSortingOrder{1});
  const Entity upper = makeBlock(page, scene, "//velmar.qor/graphic", 50, 50, 100, 100);
  reg().emplace<GlobalSortingOrder>(upper, GlobalSortingOrder{5});
  const Entity hiddenGroup = makeBlock(page, scene, "//velmar.qor/group", 0, 0, 200, 200);
  reg().emplace<db::HiddenTag>(hiddenGroup);
  // Carries no HiddenTag itself. It must drop out because its parent is hidden, and the child of
  // the transparent block below likewise because of its parent's opacity of 0.
  makeBlock(hiddenGroup, scene, "//velmar.qor/graphic", 0, 0, 200, 200);
  const Entity transparent = makeBlock(page, scene, "//velmar.qor/graphic", 0, 0, 200, 200);
  reg().emplace<types::Opacity>(transparent, types::Opacity{0.0f});
  makeBlock(transparent, scene, "//velmar.qor/graphic", 0, 0, 200, 200);
  const Entity locked = makeBlock(page, scene, "//velmar.qor/graphic", 0, 0, 200, 200);
  reg().emplace<db::DisableSelectionTag>(locked);
  const Entity passThrough = makeBlock(page, scene, "//velmar.qor/group", 0, 0, 200, 200);
  reg().emplace<hittest::HitTestChildrenOnlyTag>(passThrough);
  // The highest number of all: if the group itself could be hit, it would lead the list. Only its
  // child inner may appear, ranked by its own number and not by the group's.
  reg().emplace<GlobalSortingOrder>(passThrough, GlobalSortingOrder{9});
  const Entity inner = makeBlock(passThrough, scene, "//velmar.qor/graphic", 70, 70, 10, 10);
  reg().emplace<GlobalSortingOrder>(inner, GlobalSortingOrder{3});

  // World (75, 75) is camera pixel (475, 375).
  EXPECT_EQ(findBlocksAtScreenPoint(entities, laidOutOf(entities), page, {475.0f, 375.0f}),
            (std::vector<Entity>{upper, inner, lower}));
  // The scene as root uses its own camera; the page itself is never a hit.
  EXPECT_EQ(findBlocksAtScreenPoint(entities, laidOutOf(entities), scene, {475.0f, 375.0f}),
            (std::vector<Entity>{upper, inner, lower}));
  // Pixel (10, 10) is world (-390, -290), outside the page and all blocks on it.
  EXPECT_TRUE(findBlocksAtScreenPoint(entities, laidOutOf(entities), page, {10.0f, 10.0f}).empty());
  EXPECT_TRUE(findBlocksAtScreenPoint(entities, laidOutOf(entities), ecs::nullEntity, {475.0f, 375.0f}).empty());
  const Entity loose = reg().create();
  EXPECT_TRUE(findBlocksAtScreenPoint(entities, laidOutOf(entities), loose, {475.0f, 375.0f}).empty());
}

// --- the current page -------------------------------------------------------

class CurrentPageTest : public SceneQueriesTest {
 protected:
  // Sets up two pages that both lie wholly in view. centred covers the viewport's centre and is
  // thus the fallback when a selection yields no page, while aside, from x = 200 to 300, becomes
  // current only through a selection. Tests that expect centred are checking that fallback.
  CurrentPageTest() {
    scene = makeScene();
    camera = makeCamera(scene, 0.0f, 0.0f, 800.0f, 600.0f, 1.0f, 2.0f);
    // The camera shows world x in [-400, 400], y in [-300, 300].
    centred = makePage(scene, scene, -50, -50);
    aside = makePage(scene, scene, 200, -50);
  }
  void select(Entity e) { reg().emplace<selection::SelectedTag>(e); }

  Entity scene{};
  Entity camera{};
  Entity centred{};
  Entity aside{};
};

// The nearest block alone is the first of all of them in order, ties (blocks
// over the centre, or as far) by the smaller id, in random scenes.
TEST_F(CurrentPageTest, TheNearestAloneIsTheFirstOfTheOrder) {
  const types::OuterMargin2D none;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    // The generator is seeded anew for each round, so the seed in the failure message is enough to
    // repeat that round.
    std::mt19937 random(seed);
    // The registry is not cleared between rounds. The blocks of earlier seeds stay around this
    // same centre in their own scenes, so the search must also keep scenes apart.
    const Entity s = makeScene(types::SceneLayout::Free, false);
    makeCamera(s, 0.0f, 0.0f, 800.0f, 600.0f, 1.0f, 1.0f);
    const int count = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      // A coarse grid, so that distances tie often.
      const float x = static_cast<float>(static_cast<int>(random() % 9) - 4) * 100.0f;
      const float y = static_cast<float>(static_cast<int>(random() % 7) - 3) * 100.0f;
      // One block in four has no size and must not be listed; the others measure 100, 200 or 300.
      // If all blocks of a round are left out, the list is empty and the single search has to
      // return null.
      const float size = (random() % 4 == 0) ? 0.0f : 100.0f * static_cast<float>(1 + random() % 3);
      if (random() % 3 == 0) {
        makeBlock(s, s, "//velmar.qor/graphic", x, y, size, size, "shape");
      } else {
        makePage(s, s, x, y, size, size);
      }
    }
    // Once without a filter and once for pages alone, so that a graphic nearer than the nearest
    // page gives the two runs different answers.
    for (const auto& type : {std::optional<std::string>(), std::optional<std::string>("//velmar.qor/page")}) {
      const std::vector<Entity> all = findNearestToViewportCenter(entities, laidOutOf(entities), s, std::nullopt, type, none);
      EXPECT_EQ(nearestToViewportCenter(entities, laidOutOf(entities), s, std::nullopt, type, none),
                all.empty() ? ecs::nullEntity : all.front())
          << "seed " << seed;
    }
  }
  EXPECT_EQ(nearestToViewportCenter(entities, laidOutOf(entities), makeScene(types::SceneLayout::Free, false),
                                    std::nullopt, std::nullopt, none),
            ecs::nullEntity);
}

// The fallback needs a camera as well as a page. One scene here has a camera and no page, the
// other a page and no camera, and both give null rather than a page of the fixture's scene.
TEST_F(CurrentPageTest, WithoutSelectionThePageNearestToTheCentre) {
  EXPECT_EQ(findCurrentPage(entities, laidOutOf(entities), scene, {}), centred);
  const Entity empty = makeScene(types::SceneLayout::Free, false);
  makeCamera(empty);
  EXPECT_EQ(findCurrentPage(entities, laidOutOf(entities), empty, {}), ecs::nullEntity);
  const Entity noCamera = makeScene(types::SceneLayout::Free, false);
  makePage(noCamera, noCamera, 0, 0);
  EXPECT_EQ(findCurrentPage(entities, laidOutOf(entities), noCamera, {}), ecs::nullEntity);
}

TEST_F(CurrentPageTest, TheSelectedBlocksPageWhenVisibleEnough) {
  const Entity group = makeBlock(aside, scene, "//velmar.qor/group", 0, 0, 10, 10);
  const Entity inGroup = makeBlock(group, scene, "//velmar.qor/graphic", 0, 0, 5, 5);
  select(inGroup);  // no PageRef: found through the parents
  EXPECT_EQ(findCurrentPage(entities, laidOutOf(entities), scene, {}), aside);

  // A PageRef naming no page contributes none: the fallback decides.
  reg().emplace<db::PageRef>(inGroup, db::PageRef{ecs::nullEntity});
  EXPECT_EQ(findCurrentPage(entities, laidOutOf(entities), scene, {}), centred);
}

TEST_F(CurrentPageTest, APageMostlyOutsideTheViewportFallsBack) {
  // 20 % of this page lies inside the viewport (x in [380, 480]).
  const Entity edge = makePage(scene, scene, 380, -50);
  select(edge);
  EXPECT_EQ(findCurrentPage(entities, laidOutOf(entities), scene, {}), centred);
  // Wholly outside, right and below.
  reg().remove<selection::SelectedTag>(edge);
  const Entity outside = makePage(scene, scene, 500, 400);
  select(outside);
  EXPECT_EQ(findCurrentPage(entities, laidOutOf(entities), scene, {}), centred);
}

TEST_F(CurrentPageTest, InsetsShrinkTheVisibleViewport) {
  // At pixel ratio 2 a left inset of 100 points hides 200 camera pixels:
  // x < -200 in the world. This page lies in [-290, -190]: 10 % visible.
  const Entity left = makePage(scene, scene, -290, -50);
  select(left);
  // Without insets the page lies wholly in view and wins, which shows that the inset alone turns
  // the result below.
  EXPECT_EQ(findCurrentPage(entities, laidOutOf(entities), scene, {}), left);
  types::OuterMargin2D insets;
  insets.left = 100.0f;
  EXPECT_NE(findCurrentPage(entities, laidOutOf(entities), scene, insets), left);
}

// With several selected pages only one is put to the visibility test: the selected page nearest to
// the centre. farLeft ends at x = -290 and is 290 away, aside starts at 200. One block names its
// page by PageRef and the other is traced through its parent, so both ways feed the same choice.
TEST_F(CurrentPageTest, SelectionOverTwoPagesTestsTheNearestSelectedPage) {
  // Neither selected page holds the centre; the nearer one (aside) is
  // tested and visible, although the unselected centred page is nearer.
  const Entity farLeft = makePage(scene, scene, -390, -50);
  const Entity onFarLeft = makeBlock(farLeft, scene, "//velmar.qor/graphic", 0, 0, 5, 5);
  reg().emplace<db::PageRef>(onFarLeft, db::PageRef{farLeft});
  select(onFarLeft);
  select(makeBlock(aside, scene, "//velmar.qor/graphic", 0, 0, 5, 5));
  EXPECT_EQ(findCurrentPage(entities, laidOutOf(entities), scene, {}), aside);
}

TEST_F(CurrentPageTest, PagesOfOtherScenesOrHiddenPagesNeverBecomeCurrent) {
  const Entity other = makeScene(types::SceneLayout::Free, false);
  // Covers the world's origin like the centred page, so its distance would not rule it out; its
  // scene does.
  const Entity foreign = makePage(other, other, 0, 0);
  select(foreign);
  EXPECT_EQ(findCurrentPage(entities, laidOutOf(entities), scene, {}), centred);
  reg().remove<selection::SelectedTag>(foreign);
  reg().emplace<db::HiddenTag>(aside);
  select(aside);
  EXPECT_EQ(findCurrentPage(entities, laidOutOf(entities), scene, {}), centred);
}


// --- the kept candidates of the current page -------------------------------

// A world transform moving to (x, y), turned by `turns` quarter turns and
// some degrees.
glm::mat4 placedAt(float x, float y, int degrees) {
  // glm applies the last factor first: the block is turned about its own origin and then moved, so
  // its origin lands on (x, y) at any angle.
  return glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f)), glm::radians(static_cast<float>(degrees)),
                     glm::vec3(0.0f, 0.0f, 1.0f));
}

// Drives one registry through long runs of random edits while the candidates stay connected to it.
// An edit goes through the registry's own calls (emplace, replace, patch, remove, destroy) and not
// through a plain reference, so that a listener can learn of it. New kinds of edits should do the
// same.
class CurrentPageCandidatesTest : public SceneQueriesTest {
 protected:
  // One random edit of what decides the nearest page: pages made or
  // destroyed, moved (turned, off to infinity), resized (to nothing), given
  // margins, hidden, excluded, generated, moved to the other scene, given
  // another type key or none, without kind or frame; cameras moved and
  // zoomed.
  void randomEdit(std::mt19937& random, std::vector<Entity>& pages, const std::vector<Entity>& scenes,
                  const std::vector<Entity>& cameras) {
    // Yields multiples of 50 from -50 * span to 50 * span: a span of 8 gives 17 values from -400
    // to 400. So few places make equal distances frequent, which puts the tie rule to work.
    const auto coarse = [&random](int span) {
      return static_cast<float>(static_cast<int>(random() % (2 * span + 1)) - span) * 50.0f;
    };
    const auto scene = [&] { return scenes[random() % scenes.size()]; };
    const int op = static_cast<int>(random() % 14);
    // The other edits need a page to work on, so an empty list makes one whatever number was
    // drawn.
    if (op <= 1 || pages.empty()) {
      const Entity s = scene();
      const float w = 50.0f * static_cast<float>(random() % 5);
      // Half of the pages are square, and a square one with w = 0 has no area at all. One page in
      // three then gets no parent and belongs to its scene by SceneRef alone.
      const float h = random() % 2 ? w : 50.0f * static_cast<float>(1 + random() % 4);
      pages.push_back(makePage(random() % 3 ? s : ecs::nullEntity, s, coarse(8), coarse(6), w, h));
      return;
    }
    const std::size_t at = random() % pages.size();
    const Entity p = pages[at];
    switch (op) {
      case 2:
        reg().destroy(p);
        // Keeps the list to live pages, since later edits and the selection draw from it. Nothing
        // here takes the dead id out of the scene's Children.
        pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(at));
        return;
      case 3: {
        // An infinite x spoils more than x: glm multiplies whole matrix columns, and 0 times
        // infinity is NaN, so the other parts of the translation become NaN. Both searches must
        // still agree on such a page.
        const float x = random() % 16 == 0 ? std::numeric_limits<float>::infinity() : coarse(8);
        reg().replace<LocalToWorld>(p, LocalToWorld{placedAt(x, coarse(6), random() % 4 == 0 ? 30 : 0)});
        return;
      }
      case 4:
        // The frame may have been removed by an earlier edit, and patch needs one to work on.
        if (reg().allOf<db::DesignBlockFrame>(p)) {
          reg().patch<db::DesignBlockFrame>(p, [&](auto& f) {
            f.dimensions.x = 50.0f * static_cast<float>(random() % 5);
            f.dimensions.y = 50.0f * static_cast<float>(random() % 5);
          });
        }
        return;
      case 5:
        reg().patch<db::Page>(p, [&](auto& page) {
          page.marginEnabled = !page.marginEnabled;
          // Each side is -50, 0 or 50, so a margin can shrink the page as well as widen it.
          page.margin = glm::vec4(coarse(1), coarse(1), coarse(1), coarse(1));
        });
        return;
      case 6:
        toggle<db::HiddenTag>(p);
        return;
      case 7:
        toggle<db::ExcludedInCurrentPlaybackFrameTag>(p);
        return;
      case 8:
        toggle<db::GeneratedDesignBlockTag>(p);
        return;
      case 9:
        // Changes the scene by reference alone. Parent and Children stay as they were, so the two
        // can name different scenes afterwards.
        reg().replace<SceneRef>(p, SceneRef{scene()});
        return;
      case 10:
        reg().patch<db::DesignBlockType>(p, [&](auto& t) {
          // Flips the key while PageTag and Page stay on the block. The search filters by the key,
          // so such a block has to leave the candidates and return when the key flips back.
          t.key = t.key == "//velmar.qor/page" ? "//velmar.qor/graphic" : "//velmar.qor/page";
        });
        return;
      case 11:
        if (reg().allOf<db::DesignBlockKind>(p)) {
          reg().remove<db::DesignBlockKind>(p);
        } else {
          reg().emplace<db::DesignBlockKind>(p, db::DesignBlockKind{"page"});
        }
        return;
      case 12:
        if (reg().allOf<db::DesignBlockFrame>(p)) {
          reg().remove<db::DesignBlockFrame>(p);
        } else {
          // The new frame is a default one and not the size the page had before.
          reg().emplace<db::DesignBlockFrame>(p, db::DesignBlockFrame{});
        }
        return;
      // Reached by the number 13 alone, since 0 and 1 returned above. Moving or zooming a camera
      // changes which page is nearest without touching any page, so an answer kept from before
      // must not outlive it.
      default: {
        const Entity c = cameras[random() % cameras.size()];
        const float x = coarse(8);
        const float y = coarse(6);
        reg().replace<layout::Position>(c, layout::Position(x, y));
        reg().replace<LocalToWorld>(c, LocalToWorld{glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f))});
        reg().patch<db::Camera>(c, [&](auto& camera) { camera.zoomLevel = random() % 2 ? 1.0f : 0.5f; });
        return;
      }
    }
  }

  // Flips the tag, so a run sees tags leave as well as arrive.
  template <typename Tag>
  void toggle(Entity e) {
    if (reg().allOf<Tag>(e)) {
      reg().remove<Tag>(e);
    } else {
      reg().emplace<Tag>(e);
    }
  }

  // Starts unconnected, and each test connects it where it needs to. As a member of the derived
  // fixture it is destroyed before the registry in the base.
  CurrentPageCandidates candidates;
};

// The page nearest to the centre found among the kept candidates is the one
// the walk over every block finds, for each of several scenes, with ties
// (a coarse grid: pages over the centre, or as far), pages of varied sizes,
// turned, empty or off to infinity, and insets, after every edit of seeded
// runs; so is the current page with a selection.
TEST_F(CurrentPageCandidatesTest, SeededEditsFindTheWalksPage) {
  const std::string pageType = "//velmar.qor/page";
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    // Every seed starts from an empty registry. The same candidates object is connected again, so
    // it must drop what it kept from the seed before.
    reg().clear();
    candidates.connect(reg());
    std::mt19937 random(seed);
    // The two scenes differ in layout, and their cameras in resolution and pixel ratio, so an
    // answer kept for one scene would usually be wrong for the other.
    const std::vector<Entity> scenes{makeScene(types::SceneLayout::Free), makeScene(types::SceneLayout::VerticalStack,
                                                                                    false)};
    const std::vector<Entity> cameras{makeCamera(scenes[0], 0, 0, 800, 600, 1, 1), makeCamera(scenes[1], 0, 0, 400, 300,
                                                                                              1, 2)};
    std::vector<Entity> pages;
    for (int i = 0; i < 10; ++i) randomEdit(random, pages, scenes, cameras);
    types::OuterMargin2D insets;
    for (int step = 0; step < 400; ++step) {
      // One step in five makes up to 6 edits before the next question, so several changes, also to
      // the same page, have to be taken in together.
      const int edits = random() % 5 == 0 ? 1 + static_cast<int>(random() % 6) : 1;
      for (int i = 0; i < edits; ++i) randomEdit(random, pages, scenes, cameras);
      if (random() % 8 == 0 && !pages.empty()) toggle<selection::SelectedTag>(pages[random() % pages.size()]);
      // Mostly the scene and the insets asked about last: the page found
      // last is kept for them.
      if (random() % 6 == 0) insets = {static_cast<float>(random() % 200), 0.0f, static_cast<float>(random() % 100),
                                       static_cast<float>(random() % 150)};
      // The first scene is asked about three times in four. The rest of the steps switch to the
      // second and back, with edits to both in between.
      const Entity s = scenes[random() % 4 == 0 ? 1 : 0];
      const Entity walked = nearestToViewportCenter(entities, laidOutOf(entities), s, std::nullopt, pageType, insets);
      // Stops at the first difference: the failing step then names the edit that caused it,
      // instead of a chain of later ones.
      ASSERT_EQ(candidates.nearest(entities, laidOutOf(entities), s, insets), walked) << "step " << step;
      // The same function with and without the candidates, under whatever pages are selected by
      // now.
      ASSERT_EQ(findCurrentPage(entities, laidOutOf(entities), s, insets, &candidates),
                findCurrentPage(entities, laidOutOf(entities), s, insets))
          << "step " << step;
    }
  }
}

// Kept candidates of another registry, or of none, are not asked: the walk
// answers.
TEST_F(CurrentPageCandidatesTest, UnconnectedCandidatesLeaveItToTheWalk) {
  const Entity scene = makeScene();
  makeCamera(scene);
  const Entity page = makePage(scene, scene, -50, -50);
  EXPECT_EQ(candidates.nearest(entities, laidOutOf(entities), scene, {}), page);
  ecs::Registry other;
  candidates.connect(other);
  EXPECT_EQ(candidates.nearest(entities, laidOutOf(entities), scene, {}), page);
  // Returns to the fixture's registry before the local one goes out of scope at the end of the
  // test. The answer must be the same once the candidates are in use.
  candidates.connect(reg());
  EXPECT_EQ(candidates.nearest(entities, laidOutOf(entities), scene, {}), page);
  candidates.disconnect();
}
}  // namespace
}  // namespace qor::scene
