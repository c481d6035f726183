// The scene render frame: what it draws into which canvas, in which order,
// its clamping and copy-back, its commit and the two compute contexts
// (CPU and headless OpenGL) giving the same pixels.
#include <gtest/gtest.h>

#include <any>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "api/tests/api_test_support.h"
#include "api/tests/scene_frame_fixture.h"
#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/compute/context_factory.h"
#include "engine/compute/offscreen_context.h"
#include "engine/gfx/core/blender.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/render/blit_to_screen_system.h"
#include "engine/render/scene_render_system.h"
#include "engine/render/trigger_render_command_system.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/runtime/engine_scene_passes.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

// The device rectangle of a block at zoom 2 with the camera on the page
// centre: twice its world rectangle.
gfx::Rect doubledWorldRect(SceneRenderFrameTest& test, ecs::Entity block) {
  // Position comes from the translation column of the world matrix and size from the frame, so the
  // result holds for blocks that are neither rotated nor scaled. A 30 x 20 block at (10, 10) gives
  // (20, 20, 80, 60).
  const auto& world = test.scene().registry.get<scene::LocalToWorld>(block).value;
  const auto& frame = test.scene().registry.get<designblocks::DesignBlockFrame>(block);
  const float x = world[3][0];
  const float y = world[3][1];
  return {2 * x, 2 * y, 2 * (x + frame.dimensions.x), 2 * (y + frame.dimensions.y)};
}

// The camera picture is 200 x 160 at zoom 2, which the 100 x 80 page fills exactly, so device
// coordinates are page coordinates times two with no offset.
TEST_F(SceneRenderFrameTest, ClearsWithTheClearColourAndDrawsBlocksInSortingOrderThroughTheCamera) {
  settings().clearColor = types::makeSRGBColor(0.0f, 0.0f, 1.0f, 1.0f);
  const ecs::Entity below = graphic(page, "rect", 10, 10, 30, 20, types::makeSRGBColor(1, 0, 0, 1));
  const ecs::Entity above = graphic(page, "ellipse", 20, 15, 40, 40, types::makeSRGBColor(0, 1, 0, 1));
  setCamera(200.0f, 160.0f, 2.0f);
  frame();
  const FrameSpyCanvas& canvas = *spy().display;
  ASSERT_FALSE(canvas.paints.empty());
  // Clearing is recorded as a paint rather than a draw, so it is looked up in paints and does not
  // count towards the three draws below.
  EXPECT_EQ(canvas.paints.front(), (gfx::Color4f{0, 0, 1, 1})) << "cleared with the clear colour";
  ASSERT_EQ(canvas.draws.size(), 3u);
  expectFrameRect(canvas.draws[0].device, 0, 0, 200, 160, "the page first, doubled by the zoom");
  expectFrameRect(canvas.draws[1].device, 20, 20, 80, 60, "then the block with the lower sorting order");
  const gfx::Rect aboveRect = doubledWorldRect(*this, above);

  expectFrameRect(canvas.draws[2].device, aboveRect.left, aboveRect.top, aboveRect.right, aboveRect.bottom,
                  "the later sibling on top");
  EXPECT_EQ(canvas.draws[1].color, (gfx::Color4f{1, 0, 0, 1}));
  for (const auto& draw : canvas.draws) EXPECT_EQ(draw.layerDepth, 1) << "inside the isolation layer";
  // A canvas starts with a save count of 1, so 1 after the frame means that the isolation layer
  // and every other save were restored.
  EXPECT_EQ(canvas.getSaveCount(), 1);
  EXPECT_EQ(frameCount(), 1u);
  EXPECT_EQ(spy().flushes, 1);

  // Moving the later sibling first swaps the drawing order.
  ASSERT_TRUE(api->insertChild(toBlock(page), toBlock(above), 0).hasValue());
  // The canvas reference above points at the object let go here, so the rest of the test reads
  // spy().display afresh. Dropping it also keeps the first frame's draws out of the counts that
  // follow.
  spy().display.reset();
  frame();
  ASSERT_EQ(spy().display->draws.size(), 3u);
  const gfx::Rect moved = doubledWorldRect(*this, above);
  expectFrameRect(spy().display->draws[1].device, moved.left, moved.top, moved.right, moved.bottom, "moved below");
  const gfx::Rect belowRect = doubledWorldRect(*this, below);
  expectFrameRect(spy().display->draws[2].device, belowRect.left, belowRect.top, belowRect.right, belowRect.bottom,
                  "now on top");
}

// Two things are told apart here: a hidden block leaves no draw at all, while a group's opacity
// opens one layer around its children instead of fading each child on its own.
TEST_F(SceneRenderFrameTest, HiddenBlocksAreLeftOutAndGroupsWithOpacityDrawInOneLayer) {
  const ecs::Entity a = graphic(page, "rect", 0, 0, 10, 10, types::makeSRGBColor(1, 0, 0, 1));
  const ecs::Entity b = graphic(page, "rect", 20, 0, 10, 10, types::makeSRGBColor(0, 1, 0, 1));
  const ecs::Entity hidden = graphic(page, "rect", 40, 0, 10, 10, types::makeSRGBColor(0, 0, 1, 1));
  ASSERT_TRUE(api->setVisible(toBlock(hidden), false).hasValue());
  const auto group = api->group({toBlock(a), toBlock(b)});
  ASSERT_TRUE(group.hasValue());
  ASSERT_TRUE(api->setOpacity(*group, 0.5f).hasValue());
  frame();
  const FrameSpyCanvas& canvas = *spy().display;
  ASSERT_EQ(canvas.draws.size(), 3u) << "page and the two grouped blocks; the hidden block is not drawn";
  // The isolation layer, then the group's layer with alpha 127 of 255.
  ASSERT_EQ(canvas.layerAlphas.size(), 2u);
  // Half of 255 is 127.5, and the layer is expected to cut it down to 127, not round it up to 128.
  // The tolerance of 1e-6 is far below one step of 1/255, so it separates the two.
  EXPECT_NEAR(canvas.layerAlphas[1], 127.0f / 255.0f, 1e-6f);
  EXPECT_EQ(canvas.draws[0].layerDepth, 1);
  // Both children sit at depth 2 while just two layers were opened in all, so they share the
  // group's layer. A layer for each child would have added a third alpha.
  EXPECT_EQ(canvas.draws[1].layerDepth, 2);
  EXPECT_EQ(canvas.draws[2].layerDepth, 2);
}

// A group exported on its own is drawn without its page, and still as one
// layer with its opacity and blend mode.
TEST_F(SceneRenderFrameTest, AnExportedGroupKeepsItsLayerOutsideItsPage) {
  const ecs::Entity a = graphic(page, "rect", 0, 0, 10, 10, types::makeSRGBColor(1, 0, 0, 1));
  const ecs::Entity b = graphic(page, "rect", 20, 0, 10, 10, types::makeSRGBColor(0, 1, 0, 1));
  const ecs::Entity outside = graphic(page, "rect", 40, 0, 10, 10, types::makeSRGBColor(0, 0, 1, 1));
  const auto group = api->group({toBlock(a), toBlock(b)});
  ASSERT_TRUE(group.hasValue());
  ASSERT_TRUE(api->setOpacity(*group, 0.5f).hasValue());
  ASSERT_TRUE(api->setBlendMode(*group, types::BlendMode::Multiply).hasValue());
  // The export draw further down runs the scene render system by itself, so this ordinary frame
  // goes first, with the group, its opacity and its blend mode already in place.
  frame();
  auto& registry = scene().registry;
  // The tag marks the blocks that belong to the export: the group and its two children. The page
  // and the third block stay untagged, and that is what keeps them out of the draws checked below.
  for (const ecs::Entity e : {toEntity(*group), a, b}) registry.emplace<designblocks::InExportHierarchyTag>(e);
  auto& main = services().get<entities::MainEntitiesService>().registry;
  getSingletonComponent<EngineState>(main).mode = 1;
  FrameSpyCanvas external(100, 80);
  {
    // The external canvas is installed for the life of this object, so the render call has to stay
    // inside the braces. The request also says that the frame is an export, which the mode set
    // above does not replace.
    const runtime::OffscreenCanvasScope offscreen(
        services(), entities::FrameRequest{.canvas = &external, .exportContext = {.exporting = true}});
    editor::SceneRenderSystem().update(services());
  }
  // Mode and tags live in registries shared by the whole fixture, so both are put back before the
  // checks. A failing ASSERT leaves the function at once and would skip any clean-up placed after
  // it.
  getSingletonComponent<EngineState>(main).mode = 0;
  registry.clear<designblocks::InExportHierarchyTag>();
  (void)outside;

  ASSERT_EQ(external.draws.size(), 2u) << "the two grouped blocks; neither the page nor the other block";
  EXPECT_EQ(external.draws[0].color, (gfx::Color4f{1, 0, 0, 1}));
  EXPECT_EQ(external.draws[1].color, (gfx::Color4f{0, 1, 0, 1}));
  ASSERT_EQ(external.layerAlphas.size(), 2u) << "the isolation layer and the group's";
  EXPECT_NEAR(external.layerAlphas[1], 127.0f / 255.0f, 1e-6f);
  // Blenders are recorded for each layer in opening order, next to the alphas: entry 0 is the
  // isolation layer, which has none, and entry 1 is the group's, which must carry Multiply.
  ASSERT_EQ(external.layerBlenders.size(), 2u);
  EXPECT_FALSE(external.layerBlenders[0]);
  EXPECT_TRUE(external.layerBlenders[1]) << "the group's blend mode";
  for (const auto& draw : external.draws) EXPECT_EQ(draw.layerDepth, 2) << "inside the group's layer";
  EXPECT_EQ(external.getSaveCount(), 1);
}

TEST_F(SceneRenderFrameTest, AFrameWithSkipCommitIsDrawnButNotCountedAndTheTagGoes) {
  // The tag is good for one frame. The frame that finds it on the scene block draws, leaves out
  // the count and the flush, and takes the tag off again.
  scene().registry.emplace<scene::SkipCommitTag>(sceneBlock);
  frame();
  EXPECT_EQ(frameCount(), 0u);
  EXPECT_EQ(spy().flushes, 0);
  EXPECT_FALSE(scene().registry.allOf<scene::SkipCommitTag>(sceneBlock));
  EXPECT_FALSE(spy().display->draws.empty());
  // Nothing but the missing tag differs from the first call, so a count of 1 shows that the tag
  // alone had held the count at 0.
  frame();
  EXPECT_EQ(frameCount(), 1u);
}

TEST_F(SceneRenderFrameTest, ExportAndThumbnailFramesClearToTransparentAndExternalCanvasesTakeTheFrame) {
  // A strong blue is set so that a transparent first paint cannot be mistaken for the configured
  // clear colour: the frame has to ignore this setting, not just happen to match it.
  settings().clearColor = types::makeSRGBColor(0.0f, 0.0f, 1.0f, 1.0f);
  auto& main = services().get<entities::MainEntitiesService>().registry;
  getSingletonComponent<EngineState>(main).mode = 2;
  FrameSpyCanvas external(100, 80);
  {
    // While this scope lives the frame goes to the external canvas. The context's own canvas is
    // never asked for, which is why display is still null afterwards.
    const runtime::OffscreenCanvasScope offscreen(services(), &external);
    frame();
  }
  getSingletonComponent<EngineState>(main).mode = 0;
  ASSERT_FALSE(external.paints.empty());
  EXPECT_EQ(external.paints.front(), (gfx::Color4f{0, 0, 0, 0}));
  EXPECT_EQ(external.draws.size(), 1u);
  EXPECT_TRUE(spy().display == nullptr) << "the display canvas is not touched";
  EXPECT_EQ(spy().flushes, 0) << "an external canvas is not the context's to flush";
}

// Only an SVG export draws the scene straight into its canvas; every other
// frame composes it in the isolation layer.
TEST_F(SceneRenderFrameTest, AnSvgExportFrameDrawsWithoutTheIsolationLayer) {
  // With this block each frame has exactly two draws, so the loop can check the depth of both and
  // also notice a frame that lost its content.
  graphic(page, "rect", 10, 10, 30, 20, types::makeSRGBColor(1, 0, 0, 1));
  auto& main = services().get<entities::MainEntitiesService>().registry;
  struct Case {
    std::uint32_t mode;
    types::MimeType mime;
    bool layer;
  };
  // The SVG type and mode 1 have to come together. PNG and PDF in mode 1 keep the layer, and so
  // does SVG in modes 0 and 2, so a test of the mode alone or of the type alone would fail one of
  // these cases.
  for (const Case c : {Case{1, types::MimeType::ImageSvg, false}, Case{1, types::MimeType::ImagePng, true},
                       Case{1, types::MimeType::Pdf, true}, Case{0, types::MimeType::ImageSvg, true},
                       Case{2, types::MimeType::ImageSvg, true}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", MIME " << int(c.mime));
    getSingletonComponent<EngineState>(main).mode = c.mode;
    // A new canvas for each case starts with empty records, so the numbers of draws and layers
    // belong to that case alone.
    FrameSpyCanvas external(100, 80);
    {
      const runtime::OffscreenCanvasScope offscreen(
          services(), entities::FrameRequest{.canvas = &external, .exportContext = {.format = c.mime}});
      frame();
    }
    // The mode goes back before the first ASSERT, because a failing one returns from the test
    // straight away.
    getSingletonComponent<EngineState>(main).mode = 0;
    ASSERT_EQ(external.draws.size(), 2u) << "the page and its block";
    EXPECT_EQ(external.layerAlphas.size(), c.layer ? 1u : 0u);
    for (const auto& draw : external.draws) EXPECT_EQ(draw.layerDepth, c.layer ? 1 : 0);
    EXPECT_EQ(external.getSaveCount(), 1) << "every save restored";
  }
}

TEST_F(SceneRenderFrameTest, ALargeCameraIsDrawnAtThePreviewResolutionAndScaledBack) {
  // The camera picture is 400 x 300 and the limit 200, so the picture is halved: 400 becomes 200
  // and 300 follows to 150, which keeps the proportions. The result is then drawn back over the
  // full 400 x 300.
  settings().maxPreviewResolution = 200;
  spy().setSize(400, 300);
  setCamera(400.0f, 300.0f, 4.0f);
  frame();
  ASSERT_EQ(spy().offscreenSizes.size(), 1u);
  EXPECT_EQ(spy().offscreenSizes[0], (std::pair<int, int>(200, 150)));
  ASSERT_EQ(spy().display->images.size(), 1u);
  expectFrameRect(spy().display->images[0].first, 0, 0, 200, 150, "the whole reduced picture");
  expectFrameRect(spy().display->images[0].second, 0, 0, 400, 300, "drawn over the camera picture");
  EXPECT_EQ(spy().flushes, 1);

  // At the limit exactly, and in export, nothing is clamped.
  settings().maxPreviewResolution = 400;
  // The width of 400 now equals the limit, so this frame checks that the comparison is strict: a
  // size at the limit is drawn directly.
  frame();
  auto& main = services().get<entities::MainEntitiesService>().registry;
  settings().maxPreviewResolution = 200;
  getSingletonComponent<EngineState>(main).mode = 1;
  frame();
  getSingletonComponent<EngineState>(main).mode = 0;
  // The list of offscreen sizes grows over the whole test. It still holds one entry after two more
  // frames, so neither of them opened a reduced canvas.
  EXPECT_EQ(spy().offscreenSizes.size(), 1u);
}

TEST_F(SceneRenderFrameTest, WithoutARootSceneNothingIsDrawn) {
  // The frame finds its scene through this tag. Without it the frame ends before it asks for a
  // canvas, so display stays null and no frame is counted.
  scene().registry.remove<scene::RootSceneTag>(sceneBlock);
  frame();
  EXPECT_TRUE(spy().display == nullptr);
  EXPECT_EQ(frameCount(), 0u);
}

TEST_F(SceneRenderFrameTest, APendingBlockQueuesAnotherFrame) {
  scene().registry.emplace<designblocks::PendingState>(page);
  frame();
  auto& queue = services().get<commands::CommandQueue>();
  auto& main = services().get<entities::MainEntitiesService>().registry;
  // Commands are entities of the main registry, not of the scene's, and the queue keeps them in
  // batches for the next update. One pending block must leave one batch holding one command.
  ASSERT_EQ(queue.nextUpdateBatches.size(), 1u);
  ASSERT_EQ(queue.nextUpdateBatches[0].size(), 1u);
  EXPECT_TRUE(main.allOf<editor::TriggerRenderCommand>(queue.nextUpdateBatches[0][0]));
}

// The command tags every root scene that lacks the tag, handles each
// committed command once and succeeds.
TEST_F(SceneRenderFrameTest, TriggerRenderTagsEveryRootSceneOnceAndSucceeds) {
  auto& registry = scene().registry;
  auto& main = services().get<entities::MainEntitiesService>();
  // The two scenes start in opposite states: this one lacks the tag and must get it, while the
  // second already has it and must be left alone.
  registry.remove<designblocks::NeedsRenderTag>(sceneBlock);
  const ecs::Entity second = registry.create();
  registry.emplace<scene::RootSceneTag>(second);
  registry.emplace<designblocks::NeedsRenderTag>(second);
  int added = 0;
  // The listener is called whenever the tag is newly added to an entity. It counts additions,
  // which a look at the final state could not show.
  struct Counter {
    int* count;
    void onAdd(ecs::Registry&, ecs::Entity) { ++*count; }
  } counter{&added};
  // Connected after the second scene got its tag, so that set-up step is not counted and the
  // counter starts at zero for the system's own work.
  registry.onConstruct<designblocks::NeedsRenderTag>().connect<&Counter::onAdd>(counter);
  std::vector<ecs::Entity> commands;
  // Two committed commands in one update must still tag the scene once, so the number of additions
  // does not follow the number of commands.
  for (int i = 0; i < 2; ++i) {
    const ecs::Entity command = main.registry.create();
    main.registry.emplace<editor::TriggerRenderCommand>(command);
    main.registry.emplace<commands::CommittedTag>(command);
    commands.push_back(command);
  }
  const editor::TriggerRenderCommandSystem system(main);
  system.update(services());
  // The first update took CommittedTag off both commands, so this one finds nothing to handle and
  // must change nothing.
  system.update(services());
  // The connection refers to a local object, while the registry belongs to the fixture and
  // outlives it. It has to be cut before the function ends, or a later tag would call into a dead
  // counter.
  registry.onConstruct<designblocks::NeedsRenderTag>().disconnect<&Counter::onAdd>(counter);
  EXPECT_EQ(added, 1) << "the first scene once; the second had its tag already";
  EXPECT_TRUE(registry.allOf<designblocks::NeedsRenderTag>(sceneBlock));
  for (const ecs::Entity command : commands) {
    EXPECT_FALSE(main.registry.allOf<commands::CommittedTag>(command)) << "handled once";
    ASSERT_TRUE(main.registry.allOf<commands::CommandResult>(command));
    EXPECT_TRUE(main.registry.get<commands::CommandResult>(command).result.hasValue());
  }
}

TEST_F(SceneRenderFrameTest, WithCullingActiveOnlyPagesInViewAreDrawnAndAZoomChangeAsksForAnotherFrame) {
  auto* culling = services().getService<viewport::ViewportCullingService>();
  ASSERT_NE(culling, nullptr);
  const ecs::Entity other = designblocks::DesignBlockActions::createBlock(services(), "//velmar.qor/page");
  scene::SceneActions::addPageToScene(scene(), sceneBlock, other);
  api->setWidth(toBlock(other), 100.0f);
  api->setHeight(toBlock(other), 80.0f);
  // In view, over the first page: only culling leaves it out.
  api->setPositionX(toBlock(other), 0.0f);
  api->setPositionY(toBlock(other), 0.0f);
  graphic(other, "rect", 10, 10, 10, 10, types::makeSRGBColor(1, 0, 0, 1));
  graphic(page, "rect", 10, 10, 10, 10, types::makeSRGBColor(1, 0, 0, 1));
  api->update();
  api->update();
  // The visible set is written by hand after the updates, and the render system is then run
  // directly, so nothing comes between this choice and the draw.
  culling->allVisible = false;
  culling->visibleEntities = {page};
  editor::SceneRenderSystem().update(services());
  // Put back at once, because the second half of the test draws the same scene with culling off.
  culling->allVisible = true;
  // The page in view and its block; the culled page only as its stand-in
  // (the page alone, the veil, the shade and the band), never its block.
  EXPECT_EQ(spy().display->draws.size(), 6u);
  // Both pages hold a red block of the same colour and size, so the count tells them apart: 1
  // means that only the visible page's block was drawn, 2 that the culled page's block came
  // through as well.
  int red = 0;
  for (const FrameDraw& draw : spy().display->draws) red += draw.color.r == 1.0f && draw.color.g == 0.0f ? 1 : 0;
  EXPECT_EQ(red, 1) << "the block of the page in view only";
  auto& queue = services().get<commands::CommandQueue>();
  EXPECT_EQ(queue.nextUpdateBatches.size(), 2u) << "the first frame counts as a zoom change; the band moves on";

  // Without culling nothing asks for more frames.
  spy().display.reset();
  frame();
  // The two batches queued above must be gone by now and this frame must not have added another,
  // so an empty list covers both.
  EXPECT_TRUE(queue.nextUpdateBatches.empty());
  EXPECT_EQ(spy().display->draws.size(), 4u) << "both pages and their blocks";
}

TEST_F(SceneRenderFrameTest, ContentOutsideThePagesIsDimmedToHalfInInteractiveFramesOnly) {
  settings().page.dimOutOfPageAreas = true;
  frame();
  // The page covers the whole 100 x 80 canvas, so with the page cut out there is no pixel left to
  // dim. The test reads the recorded commands, not a picture.
  const FrameSpyCanvas& canvas = *spy().display;
  ASSERT_EQ(canvas.draws.size(), 2u);
  const FrameDraw& dim = canvas.draws[1];
  expectFrameRect(dim.device, 0, 0, 100, 80, "the whole canvas");
  EXPECT_EQ(dim.paint.blender(), gfx::Blender::mask());
  // Half is taken as 128 here, while a group's opacity of 0.5 ends up as 127; the narrow tolerance
  // keeps the two conventions apart.
  EXPECT_NEAR(dim.paint.alphaf(), 128.0f / 255.0f, 1e-6f);
  ASSERT_EQ(canvas.clips.size(), 1u);
  expectFrameRect(canvas.clips[0].first, 0, 0, 100, 80, "the page cut out");
  EXPECT_EQ(canvas.clips[0].second, gfx::ClipOp::Difference);

  auto& main = services().get<entities::MainEntitiesService>().registry;
  getSingletonComponent<EngineState>(main).mode = 2;
  spy().display.reset();
  frame();
  getSingletonComponent<EngineState>(main).mode = 0;
  EXPECT_EQ(spy().display->draws.size(), 1u);
}

TEST_F(SceneRenderFrameTest, ACroppedBlockIsCutOutOfTheCropOverlay) {
  const ecs::Entity block = graphic(page, "rect", 10, 10, 30, 20, types::makeSRGBColor(1, 0, 0, 1));
  api->update();
  // The tag is placed on the block directly, so the overlay is expected from the tag alone,
  // without a change of edit mode through the API.
  scene().registry.emplace<editor::CropEditTag>(block);
  frame();
  const FrameSpyCanvas& canvas = *spy().display;
  ASSERT_FALSE(canvas.clips.empty());
  // The cut-out must be the last clip set, so that it is in force when the overlay is painted. The
  // outline follows from the block's place and size: 10 + 30 = 40 and 10 + 20 = 30.
  expectFrameRect(canvas.clips.back().first, 10, 10, 40, 30, "the block's outline");
  EXPECT_EQ(canvas.clips.back().second, gfx::ClipOp::Difference);
  ASSERT_EQ(canvas.paints.size(), 2u) << "the clear, then the overlay";
  EXPECT_NEAR(canvas.paints[1].a, 0.39f, 1e-6f);
}

TEST_F(SceneRenderFrameTest, AClippedPageConfinesItsBlocksAndDecorationsComeLast) {
  scene().registry.emplace<designblocks::ClippedTag>(page);
  const ecs::Entity decoration = graphic(page, "rect", 0, 0, 5, 5, types::makeSRGBColor(0, 1, 0, 1));
  graphic(page, "rect", 90, 70, 30, 30, types::makeSRGBColor(1, 0, 0, 1));
  // The decoration was created before the red block and would come right after the page in sorting
  // order. The tag moves it behind the rest, so the order of the draws shows the tag at work.
  scene().registry.emplace<designblocks::PageDecorationTag>(decoration);
  frame();
  const FrameSpyCanvas& canvas = *spy().display;
  ASSERT_EQ(canvas.draws.size(), 3u);
  // The canvas records a draw's full rectangle and keeps clips in a list of their own. The block
  // therefore shows as reaching (120, 100), past the page's (100, 80), and the confinement is
  // checked through the clip.
  expectFrameRect(canvas.draws[1].device, 90, 70, 120, 100, "the block, sticking out");
  expectFrameRect(canvas.draws[2].device, 0, 0, 5, 5, "the decoration after everything else");
  ASSERT_FALSE(canvas.clips.empty());
  expectFrameRect(canvas.clips[0].first, 0, 0, 100, 80, "confined to the page");
  EXPECT_EQ(canvas.clips[0].second, gfx::ClipOp::Intersect);

  auto& main = services().get<entities::MainEntitiesService>().registry;
  getSingletonComponent<EngineState>(main).mode = 2;
  spy().display.reset();
  frame();
  getSingletonComponent<EngineState>(main).mode = 0;
  // The two draws left are the page and the red block.
  EXPECT_EQ(spy().display->draws.size(), 2u) << "no decorations outside interactive frames";
}

// A clipped page of another outline than a rectangle confines its content
// to that outline grown by its margin, so what lies on its bleed is kept.
TEST_F(SceneRenderFrameTest, AClippedEllipsePageKeepsTheContentOnItsBleed) {
  // The setting goes first, because the change of the page's shape on the next line has to succeed
  // for the test to go on.
  settings().page.allowShapeChange = true;
  ASSERT_TRUE(api->setShape(toBlock(page), api->createShape("ellipse").value()).hasValue());
  scene().registry.emplace<designblocks::ClippedTag>(page);
  // The block spans -8 to -2 across, wholly left of the page's edge but within a bleed of 10, so
  // it is content that a clip to the bare outline would cut away.
  graphic(page, "rect", -8, 36, 6, 8, types::makeSRGBColor(1, 0, 0, 1));
  struct Case {
    bool marginEnabled;
    glm::vec4 margin;
    float marginScale;
    gfx::Rect clip;
    const char* what;
  };
  // The second case has margins 4, 2, 10 and 6; the largest, 10, is used on all four sides and
  // gives (-10, -10, 110, 90). In the third, a scale of 1.5 adds half of the shorter side, 0.5 x
  // 80 = 40, which is split into 20 on each side: (-20, -20, 120, 100).
  const Case cases[] = {
      {true, {10, 10, 10, 10}, 1.0f, {-10, -10, 110, 90}, "grown by the margin"},
      {true, {4, 2, 10, 6}, 1.0f, {-10, -10, 110, 90}, "grown by the largest margin"},
      {true, {0, 0, 0, 0}, 1.5f, {-20, -20, 120, 100}, "grown by the margin scale's share of the shorter side"},
      {false, {10, 10, 10, 10}, 1.0f, {0, 0, 100, 80}, "margins off: the outline itself"},
      {true, {0, 0, 0, 0}, 1.0f, {0, 0, 100, 80}, "margins that do not enlarge the page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene().registry.patch<designblocks::Page>(page, [&](designblocks::Page& props) {
      props.marginEnabled = c.marginEnabled;
      props.margin = c.margin;
      props.marginScale = c.marginScale;
    });
    // A new canvas for each case makes clips[0] the page clip of this case and not one left from
    // the case before.
    spy().display.reset();
    frame();
    const FrameSpyCanvas& canvas = *spy().display;
    ASSERT_FALSE(canvas.clips.empty());
    EXPECT_EQ(canvas.clips[0].second, gfx::ClipOp::Intersect);
    // The grown outline is flattened: its bounds lie within a few hundredths.
    const gfx::Rect& clip = canvas.clips[0].first;
    EXPECT_NEAR(clip.left, c.clip.left, 0.05f);
    EXPECT_NEAR(clip.top, c.clip.top, 0.05f);
    EXPECT_NEAR(clip.right, c.clip.right, 0.05f);
    EXPECT_NEAR(clip.bottom, c.clip.bottom, 0.05f);
  }
}

TEST_F(SceneRenderFrameTest, TheBuildVersionSitsInsideTheSafeAreasBottomRightCorner) {
  const auto typeface = loadDefaultTestFont();
  ASSERT_NE(typeface, nullptr);
  settings().showBuildVersion = true;
  // The insets run left, top, right, bottom, so 10 belongs to the right edge and 5 to the bottom.
  // Both are multiplied by the pixel ratio of 2 set below.
  settings().camera.safeAreaInsets = {0.0f, 0.0f, 10.0f, 5.0f};
  setCamera(400.0f, 300.0f, 1.0f);
  scene().registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) { c.pixelRatio = 2.0f; });
  frame();
  const FrameSpyCanvas& canvas = *spy().display;
  ASSERT_EQ(canvas.draws.size(), 2u) << "the page, then the version";
  const FrameDraw& version = canvas.draws[1];
  // Depth 0 means that the version is drawn after the isolation layer has been closed, straight
  // onto the canvas and over the composed scene.
  EXPECT_EQ(version.layerDepth, 0) << "outside the isolation layer";
  EXPECT_NE(version.paint.imageFilter(), nullptr) << "with its shadow";
  // The advance ends 15 + 10 x 2 pixels from the right edge; the digits
  // stand on the baseline 15 + 5 x 2 pixels above the bottom.
  EXPECT_LE(version.device.right, 400.0f - 35.0f + 0.01f);
  // The limit is 400 - 35 = 365. The ink of the last digit may stop a little before its advance
  // ends, so up to 4 pixels short are accepted, but nothing beyond the limit.
  EXPECT_GT(version.device.right, 400.0f - 35.0f - 4.0f);
  EXPECT_NEAR(version.device.bottom, 300.0f - 25.0f, 0.5f);
  EXPECT_GT(version.device.height(), 10.0f) << "set at 24 pixels";

  settings().showBuildVersion = false;
  spy().display.reset();
  frame();
  EXPECT_EQ(spy().display->draws.size(), 1u);
}

TEST_F(SceneRenderFrameTest, BlitSwapsOnceForAnyNumberOfTagsUnlessAnExternalCanvasIsInstalled) {
  auto& registry = scene().registry;
  auto& compute = services().get<compute::SkiaComputeService>();
  const compute::BlitToScreenSystem blit;
  blit.update(services());
  EXPECT_EQ(spy().swaps, 0) << "no tag, no swap";

  const auto tagThree = [&] {
    for (int i = 0; i < 3; ++i) registry.emplace<compute::BlitToScreenTag>(registry.create());
  };
  tagThree();
  blit.update(services());
  // Three tags lead to one swap and are all removed, so any number of requests within a frame
  // costs a single presentation.
  EXPECT_EQ(spy().swaps, 1);
  EXPECT_TRUE(registry.storage<compute::BlitToScreenTag>().empty());

  tagThree();
  FrameSpyCanvas external(10, 10);
  {
    const runtime::OffscreenCanvasScope offscreen(services(), &external);
    blit.update(services());
  }
  // Swaps add up over the test, so a value still at 1 means that the update under the external
  // canvas did not swap.
  EXPECT_EQ(spy().swaps, 1);
  EXPECT_EQ(registry.storage<compute::BlitToScreenTag>().size(), 3u) << "left for the removal system";

  // The three tags left by the step before are the input here. With blitting off they are cleared
  // all the same, but without a swap.
  compute.blitEnabled = false;
  blit.update(services());
  EXPECT_EQ(spy().swaps, 1);
  EXPECT_TRUE(registry.storage<compute::BlitToScreenTag>().empty());
}

// ---- both compute contexts ---------------------------------------------------------

std::shared_ptr<compute::IComputeContext> makeFrameContext(compute::ContextType type) {
  // A std::any gives its value back only under the exact type stored, so the size has to be a
  // tuple of two unsigned values. The helpers below count on the same 100 x 80.
  auto made = compute::createContext(type, std::any(std::tuple<unsigned, unsigned>(100u, 80u)));
  return made.hasValue() ? *made : nullptr;
}

// The frame of a blit request, read back top row first.
std::vector<std::uint8_t> presentedPixels(SceneRenderFrameTest& test, bool bottomRowFirst) {
  auto& registry = test.scene().registry;
  // The tag asks for one presentation and the update then draws and presents the frame, so the
  // pixels may be read only after it.
  registry.emplace<compute::BlitToScreenTag>(test.sceneBlock);
  test.api->update();
  // A cast to a reference throws when the context has no offscreen side, so a wrong context ends
  // the test here instead of giving an empty picture.
  auto& context = dynamic_cast<compute::IOffscreenContext&>(*test.context_);
  const types::Data data = context.readPixels();
  std::vector<std::uint8_t> pixels(data.size);
  // Four bytes a pixel make rows of 400 bytes. The loops address 80 such rows, 32,000 bytes, so
  // the context must have been made at 100 x 80.
  const std::size_t row = 100u * 4u;
  for (std::size_t y = 0; y < 80; ++y) {
    // For a picture stored from the bottom up, output row 0 is taken from row 79 and row 79 from
    // row 0. Bytes within a row keep their order.
    const std::size_t from = bottomRowFirst ? 79 - y : y;
    for (std::size_t i = 0; i < row; ++i) pixels[y * row + i] = std::uint8_t(data.bytes[from * row + i]);
  }
  return pixels;
}

std::array<int, 4> rgbaAt(const std::vector<std::uint8_t>& pixels, int x, int y) {
  // For (30, 24) this is (24 x 100 + 30) x 4 = 9,720, the red byte, with green, blue and alpha
  // after it. Nothing checks the range: x has to stay within 0 to 99 and y within 0 to 79.
  const std::size_t i = (std::size_t(y) * 100u + std::size_t(x)) * 4u;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

// Draws one fixed scene on a context of the given type and returns its pixels, so that a single
// test can compare two contexts. An empty result means that the context could not be made.
class BothContextsTest : public SceneRenderFrameTest {
 protected:
  // Left empty so that the base class prepares no context of its own; drawOn installs the one it
  // needs, once for each picture.
  void SetUp() override {}

  std::vector<std::uint8_t> drawOn(compute::ContextType type) {
    auto context = makeFrameContext(type);
    if (!context) return {};
    // The context goes in before any setting, camera or block, since all of these belong to the
    // scene that is drawn with it.
    use(context);
    settings().clearColor = types::makeSRGBColor(0.0f, 0.0f, 1.0f, 1.0f);
    // At zoom 0.8 the 100 x 80 page measures 80 x 64, and centring leaves (100 - 80) / 2 = 10
    // pixels at the sides and (80 - 64) / 2 = 8 above and below, so the clear colour shows around
    // it.
    setCamera(100.0f, 80.0f, 0.8f);
    graphic(page, "rect", 10, 10, 30, 20, types::makeSRGBColor(0, 0, 0, 1));
    // Half transparent and curved, so the comparison also covers blending and smoothed edges, not
    // just flat opaque areas.
    graphic(page, "ellipse", 50, 30, 40, 40, types::makeSRGBColor(1, 0, 0, 0.5f));
    // The EGL context hands its rows over bottom first; they are turned here so that equal indices
    // mean equal pixels in both pictures.
    return presentedPixels(*this, type == compute::ContextType::OffscreenEGL);
  }
};

TEST_F(BothContextsTest, TheCpuAndTheGlContextShowTheSamePicture) {
  const std::vector<std::uint8_t> cpu = drawOn(compute::ContextType::OffscreenCPU);
  ASSERT_EQ(cpu.size(), 100u * 80u * 4u);
  // At zoom 0.8 the page covers (10, 8) to (90, 72); the black rectangle
  // (18, 16) to (42, 32).
  EXPECT_EQ(rgbaAt(cpu, 5, 5), (std::array<int, 4>{0, 0, 255, 255})) << "clear colour outside the page";
  EXPECT_EQ(rgbaAt(cpu, 14, 60), (std::array<int, 4>{255, 255, 255, 255})) << "page background";
  EXPECT_EQ(rgbaAt(cpu, 30, 24), (std::array<int, 4>{0, 0, 0, 255})) << "rectangle interior";
  const std::vector<std::uint8_t> gl = drawOn(compute::ContextType::OffscreenEGL);
  // The skip comes after the checks on the CPU picture, so those still run on a machine without
  // OpenGL.
  if (gl.empty()) GTEST_SKIP() << "no OpenGL context on this machine";
  ASSERT_EQ(gl.size(), cpu.size());
  int worst = 0;
  for (std::size_t i = 0; i < cpu.size(); ++i) worst = std::max(worst, std::abs(int(cpu[i]) - int(gl[i])));
  // The largest difference in any byte of the picture counts, not an average, so a single wrong
  // pixel fails. Two steps of 255 leave room for rounding.
  EXPECT_LE(worst, 2);
}

TEST_F(SceneRenderFrameTest, APagesBordersAndMarginTintAreDrawnAfterItsContent) {
  settings().page.innerBorderColor = types::makeSRGBColor(0, 0, 1, 1);
  settings().page.outerBorderColor = types::makeSRGBColor(0, 1, 0, 1);
  scene().registry.patch<designblocks::Page>(page, [](designblocks::Page& p) {
    p.margin = {5.0f, 6.0f, 7.0f, 8.0f};
    p.marginEnabled = true;
  });
  graphic(page, "rect", 10, 10, 30, 20, types::makeSRGBColor(1, 0, 0, 1));
  // Two device pixels a unit: a border of one device pixel is half a unit.
  setCamera(200.0f, 160.0f, 2.0f);
  frame();
  const FrameSpyCanvas& canvas = *spy().display;
  ASSERT_EQ(canvas.draws.size(), 6u) << "background, block, two borders, margin tint and frame";
  EXPECT_EQ(canvas.draws[1].color, (gfx::Color4f{1, 0, 0, 1})) << "the content first";
  // Looks a draw up by outline and style, because the order of borders, tint and frame among
  // themselves is left open. The search starts at index 2, so a border drawn before the page or
  // its content is not found. The pointer is good while the canvas lives.
  const auto find = [&](const gfx::Rect& device, gfx::Paint::Style style) -> const FrameDraw* {
    for (std::size_t i = 2; i < canvas.draws.size(); ++i) {
      const FrameDraw& d = canvas.draws[i];
      if (d.paint.style() == style && std::abs(d.device.left - device.left) < 0.01f &&
          std::abs(d.device.top - device.top) < 0.01f && std::abs(d.device.right - device.right) < 0.01f &&
          std::abs(d.device.bottom - device.bottom) < 0.01f) {
        return &d;
      }
    }
    return nullptr;
  };
  const FrameDraw* inner = find({-0.5f, -0.5f, 200.5f, 160.5f}, gfx::Paint::Style::Stroke);
  ASSERT_NE(inner, nullptr) << "inner border half a device pixel outside the page";
  // The stroke is half a unit wide, which is one device pixel at zoom 2. Centred half a pixel
  // outside the page, it covers the first pixel around it; the outer border, centred at 1.5,
  // covers the second.
  EXPECT_FLOAT_EQ(inner->paint.stroke().width, 0.5f);
  EXPECT_EQ(inner->color, (gfx::Color4f{0, 0, 1, 1}));
  const FrameDraw* outer = find({-1.5f, -1.5f, 201.5f, 161.5f}, gfx::Paint::Style::Stroke);
  ASSERT_NE(outer, nullptr) << "outer border one and a half device pixels outside";
  EXPECT_EQ(outer->color, (gfx::Color4f{0, 1, 0, 1}));
  // The margins 5, 6, 7 and 8 are left, top, right and bottom. Doubled by the zoom they give -10,
  // -12, 2 x (100 + 7) = 214 and 2 x (80 + 8) = 176.
  const FrameDraw* frameLine = find({-10.0f, -12.0f, 214.0f, 176.0f}, gfx::Paint::Style::Stroke);
  ASSERT_NE(frameLine, nullptr) << "margin frame around the bleed";
  const FrameDraw* tint = find({-10.0f, -12.0f, 214.0f, 176.0f}, gfx::Paint::Style::Fill);
  ASSERT_NE(tint, nullptr) << "margin tint over the bleed";
  EXPECT_NEAR(tint->color.a, settings().page.marginFillColor.components.w, 1e-6f);
  // Other clips may be recorded as well, so one match in the whole list is enough: a difference
  // clip with the page's device rectangle (0, 0, 200, 160).
  bool pageLeftOut = false;
  for (const auto& [device, op] : canvas.clips) {
    pageLeftOut = pageLeftOut || (op == gfx::ClipOp::Difference && std::abs(device.left) < 0.01f &&
                                  std::abs(device.top) < 0.01f && std::abs(device.right - 200.0f) < 0.01f &&
                                  std::abs(device.bottom - 160.0f) < 0.01f);
  }
  EXPECT_TRUE(pageLeftOut) << "the tint leaves the page out";
}

// The editor's frames draw a blurred fill over the part the view shows:
// a 3,000 x 3,000 blurred block around the 100 x 80 page at zoom 1 makes a
// picture of the view and what the blur (sigma 14) reads around it, not of
// its whole frame.
TEST_F(SceneRenderFrameTest, ABlurredBlockLargerThanTheViewIsDrawnOverWhatTheViewShows) {
  // The block reaches from (-1450, -1460) to (1550, 1540), so it surrounds the page on all sides
  // and no edge of it is near the view.
  const ecs::Entity block = graphic(page, "rect", -1450.0f, -1460.0f, 3000.0f, 3000.0f,
                                    types::makeSRGBColor(0.2f, 0.4f, 0.6f, 1));
  const Block blur = api->createBlur("uniform").value();
  ASSERT_TRUE(api->setBlur(toBlock(block), blur).hasValue());
  ASSERT_TRUE(api->setBlurEnabled(toBlock(block), true).hasValue());
  frame();
  ASSERT_NE(spy().display, nullptr);
  const auto& images = spy().display->images;
  ASSERT_EQ(images.size(), 1u);
  // The first rectangle of an image record is the part taken from the picture. With 45 pixels
  // allowed on each side, a little over three sigma (3 x 14 = 42), the limit is 190 x 170 instead
  // of 3,000 x 3,000.
  EXPECT_LE(images[0].first.width(), 100.0f + 2 * 45);
  EXPECT_LE(images[0].first.height(), 80.0f + 2 * 45);
}

// A frame draws a fill whose effects would take more memory than
// "effects/maxMemoryMiB" allows without them (an export fails instead):
// at zoom 20 the blurred 100 x 80 block is a raster of 2,000 x 1,600
// pixels, 12 MiB before its blur holds anything.
TEST_F(SceneRenderFrameTest, AFrameDrawsAFillWithoutItsEffectsWhereTheirMemoryPassesTheBudget) {
  spy().setSize(2000, 1600);
  setCamera(2000.0f, 1600.0f, 20.0f);
  const types::Color colour = types::makeSRGBColor(0.2f, 0.4f, 0.6f, 1);
  const ecs::Entity block = graphic(page, "rect", 0.0f, 0.0f, 100.0f, 80.0f, colour);
  const Block blur = api->createBlur("uniform").value();
  ASSERT_TRUE(api->setBlur(toBlock(block), blur).hasValue());
  ASSERT_TRUE(api->setBlurEnabled(toBlock(block), true).hasValue());
  // Counts draws in the block's own colour, the four channel differences together below 0.001. A
  // blurred fill arrives as an image instead, so each case expects either one picture or one plain
  // fill.
  auto plainFills = [&] {
    int found = 0;
    for (const FrameDraw& draw : spy().display->draws) {
      const gfx::Color4f& c = draw.color;
      found += std::abs(c.r - 0.2f) + std::abs(c.g - 0.4f) + std::abs(c.b - 0.6f) + std::abs(c.a - 1) < 1e-3f ? 1 : 0;
    }
    return found;
  };
  struct Case {
    int budget;
    std::size_t pictures;
    int plain;
  };
  // The raster takes 2,000 x 1,600 x 4 = 12,800,000 bytes, about 12.2 MiB. A budget of 4096 lets
  // the blur through and 8 does not, so the plain fill is drawn. A budget of 0 gives the blurred
  // picture again: it stands for no limit, not for no memory.
  for (const Case& c : {Case{4096, 1, 0}, Case{8, 0, 1}, Case{0, 1, 0}}) {
    settings().effects.maxMemoryMiB = c.budget;
    spy().display.reset();
    // A move brings the frame to draw again.
    ASSERT_TRUE(api->setPositionX(toBlock(block), float(c.budget % 3)).hasValue());
    // The budgets 4096, 8 and 0 leave 1, 2 and 0 when divided by 3, so the block changes place in
    // each case. A new budget with the same remainder as its neighbour would not move it.
    frame();
    ASSERT_NE(spy().display, nullptr);
    EXPECT_EQ(spy().display->images.size(), c.pictures) << "budget " << c.budget;
    EXPECT_EQ(plainFills(), c.plain) << "budget " << c.budget;
  }
}

}  // namespace
}  // namespace qor::testing
