// The offscreen pass of the scene passes in a running engine: the scene
// render system draws the camera's view into the pass's one-pixel canvas,
// so that what only drawing asks for (an effect's shader) starts loading,
// and the display sees nothing of it. Exports bring the scene up to date
// without that drawing and ask for their blocks' effect resources
// themselves.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "api/tests/held_uri_resolver.h"
#include "api/tests/png_export_capture.h"
#include "api/tests/ready_resource.h"
#include "api/tests/scene_frame_fixture.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/entities/system_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/effects/builtin_shaders.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/resource_registry.h"

namespace qor::testing {
namespace {

constexpr const char* kAdjustmentsSource = "bundle://velmar.dravik/shaders/adjustments.sksl";

void putShaderSource(resource::ResourceRegistry& resources, std::string_view text) {
  putReadyResource(resources, kAdjustmentsSource, text, types::MimeType::None);
}

class OffscreenUpdateTest : public SceneRenderFrameTest {
 protected:
  // A 40 x 20 rectangle in view with an adjustments effect whose shader
  // source is still loading; nothing has drawn it yet.
  void SetUp() override {
    SceneRenderFrameTest::SetUp();
    services().get<resource::ResourceRegistry>().setResource(kAdjustmentsSource, resource::Resource{});
    block = graphic(page, "rect", 30.0f, 30.0f, 40.0f, 20.0f, types::makeSRGBColor(0.4f, 0.2f, 0.2f, 1.0f));
    effect = qor().createEffect("adjustments").value();
    ASSERT_TRUE(qor().setFloat(effect, "effect/adjustments/brightness", 0.3f).hasValue());
    ASSERT_TRUE(qor().appendEffect(toBlock(block), effect).hasValue());
  }

  QOR& qor() { return *api; }
  // The offscreen pass with a one-pixel canvas, as a traced outline runs it.
  void runOffscreenUpdate() {
    gfx::Canvas pixel(1, 1);
    entities::FrameRequest request;
    request.canvas = &pixel;
    request.scene = sceneBlock;
    ASSERT_TRUE(services().get<entities::ScenePasses>().runOffscreenPass(services(), request).hasValue());
  }
  std::size_t displayDraws() {
    return spy().display ? spy().display->draws.size() + spy().display->paints.size() : 0;
  }

  // Exports the block while its shader source loads: the export waits with
  // the effect pending; once the source arrives and wakes the effect, as the
  // resource progression does, it delivers the adjusted fill.
  void expectTheExportToWaitForTheShader() {
    PngExportCapture exported;
    startPngExport(qor(), toBlock(block), exported);
    for (int i = 0; i < 3; ++i) api->update();
    EXPECT_FALSE(exported.answered());
    EXPECT_TRUE(scene().registry.allOf<designblocks::PendingState>(toEntity(effect)));

    putShaderSource(services().get<resource::ResourceRegistry>(), *gfx::builtInShaderSource("adjustments"));
    scene().registry.getOrEmplace<designblocks::PendingDoneTag>(toEntity(effect));
    for (int i = 0; i < 5 && !exported.answered(); ++i) api->update();
    ASSERT_FALSE(exported.error) << *exported.error;
    ASSERT_TRUE(exported.image);
    ASSERT_EQ(exported.image->width(), 40);
    const gfx::Color4f centre = exported.image->pixmap().getColor(20, 10);
    EXPECT_GT(centre.r, 0.5f);  // the plain fill is 0.4
    EXPECT_GT(centre.g, 0.3f);  // and 0.2
  }

  ecs::Entity block = ecs::nullEntity;
  Block effect = 0;
};

TEST_F(OffscreenUpdateTest, DrawsTheSceneIntoItsOwnCanvasAndNothingOnTheDisplay) {
  auto& registry = scene().registry;
  registry.getOrEmplace<compute::BlitToScreenTag>(sceneBlock);  // a presentation is due
  const std::size_t draws = displayDraws();
  const int flushes = spy().flushes;
  const std::uint64_t frames = frameCount();

  runOffscreenUpdate();

  // The effect was drawn: its shader was asked for and is awaited.
  EXPECT_TRUE(registry.allOf<designblocks::PendingState>(toEntity(effect)));
  EXPECT_TRUE(designblocks::DesignBlockStateService::isBlockPending(scene(), block));
  // Not on the display: no draw, no flush, no frame counted; the frame
  // took the skip-commit mark.
  EXPECT_EQ(displayDraws(), draws);
  EXPECT_EQ(spy().flushes, flushes);
  EXPECT_EQ(spy().swaps, 0);
  EXPECT_EQ(frameCount(), frames);
  EXPECT_FALSE(registry.allOf<scene::SkipCommitTag>(sceneBlock));
  EXPECT_FALSE(registry.allOf<scene::ExportSceneTag>(sceneBlock));
  EXPECT_EQ(services().get<entities::ScenePasses>().offscreenCanvas(), nullptr);

  // The presentation request survived, so the next update presents.
  EXPECT_TRUE(registry.allOf<compute::BlitToScreenTag>(sceneBlock));
  api->update();
  EXPECT_EQ(frameCount(), frames + 1);
  EXPECT_GT(displayDraws(), draws);
}

// The export asks for the block's state only after its offscreen update has
// brought the block up to date and its effects' resources were asked for:
// it waits for the shader instead of delivering the fill without its effect.
TEST_F(OffscreenUpdateTest, AnExportWaitsForItsEffectsShaderToLoad) {
  expectTheExportToWaitForTheShader();
}

// The exported blocks' effects are asked for their shaders whether or not
// the camera shows them: a block far out of view waits for its shader too.
TEST_F(OffscreenUpdateTest, AnExportOutOfTheCamerasViewWaitsForItsShaderToo) {
  ASSERT_TRUE(qor().setPositionX(toBlock(block), 50000.0f).hasValue());
  ASSERT_TRUE(qor().setPositionY(toBlock(block), 50000.0f).hasValue());
  api->update();
  EXPECT_FALSE(scene().registry.allOf<designblocks::PendingState>(toEntity(effect))) << "not drawn while out of view";
  expectTheExportToWaitForTheShader();
}

// Counts the runs of the engine's systems that find a one-pixel canvas
// installed in place of the display.
class OffscreenCanvasProbe final : public entities::ISystem {
 public:
  explicit OffscreenCanvasProbe(std::size_t& installs) : installs_(installs) {}
  void update(core::ServiceRegistry& services) const override {
    const gfx::Canvas* canvas = services.get<entities::ScenePasses>().offscreenCanvas();
    if (canvas != nullptr && canvas->width() == 1 && canvas->height() == 1) ++installs_;
  }

 private:
  std::size_t& installs_;
};

// Exports bring the scene up to date without drawing it into a one-pixel
// canvas first: the export draws it next at its own resolution, and what
// it needs is asked for without drawing (the shader above).
TEST_F(OffscreenUpdateTest, ExportsBringTheSceneUpToDateWithoutDrawingIt) {
  putShaderSource(services().get<resource::ResourceRegistry>(), *gfx::builtInShaderSource("adjustments"));
  std::size_t installs = 0;
  services().get<entities::SystemService>().addSystem(std::make_unique<OffscreenCanvasProbe>(installs));
  for (const char* mime : {"image/png", "image/svg+xml", "application/pdf"}) {
    installs = 0;
    bool delivered = false;
    qor().exportToBuffer(
        toBlock(page), mime, [&](QORResult<types::Data> result) { delivered = result.hasValue(); }, ExportOptions{});
    for (int i = 0; i < 5 && !delivered; ++i) api->update();
    ASSERT_TRUE(delivered) << mime;
    EXPECT_EQ(installs, 0u) << mime;
  }
  // The probe sees the canvas of an offscreen update that draws.
  installs = 0;
  runOffscreenUpdate();
  EXPECT_EQ(installs, 1u);
}

// Counts the runs of the engine's systems inside an offscreen pass: every
// attempt of an export runs them once.
class OffscreenPassProbe final : public entities::ISystem {
 public:
  explicit OffscreenPassProbe(std::size_t& runs) : runs_(runs) {}
  void update(core::ServiceRegistry& services) const override {
    if (services.get<entities::ScenePasses>().offscreenRequest() != nullptr) ++runs_;
  }

 private:
  std::size_t& runs_;
};

// An export whose picture is still loading (here its URI waits on the host's
// resolver) makes no further attempt, no pass over the scene, until the load
// ends; the load's end wakes it, and it answers with the picture's error.
TEST_F(OffscreenUpdateTest, AnExportWaitingOnALoadUnderWayRunsNoPassUntilTheLoadEnds) {
  HeldUriAnswer answer;
  ASSERT_TRUE(holdUriAnswers(qor(), answer));
  const ecs::Entity picture = graphic(page, "rect", 10.0f, 10.0f, 20.0f, 20.0f, types::makeSRGBColor(0, 0, 0, 1));
  const Block fill = qor().createFill("image").value();
  ASSERT_TRUE(qor().setString(fill, "fill/image/imageFileURI", "https://example.test/held.png").hasValue());
  ASSERT_TRUE(qor().setFill(toBlock(picture), fill).hasValue());
  std::size_t runs = 0;
  services().get<entities::SystemService>().addSystem(std::make_unique<OffscreenPassProbe>(runs));

  PngExportCapture exported;
  startPngExport(qor(), toBlock(picture), exported);
  for (int i = 0; i < 3; ++i) api->update();
  ASSERT_TRUE(answer) << "the picture's URI is being resolved";
  ASSERT_FALSE(exported.answered());
  const std::size_t attempts = runs;
  EXPECT_GE(attempts, 1u);
  for (int i = 0; i < 20; ++i) api->update();
  EXPECT_FALSE(exported.answered());
  EXPECT_EQ(runs, attempts) << "passes while the load was under way";

  // A file that is not there: the load fails, and the export with it.
  answer(std::string("file:///nonexistent/held.png"));
  for (int i = 0; i < 10 && !exported.answered(); ++i) api->update();
  ASSERT_TRUE(exported.answered());
  EXPECT_TRUE(exported.error.has_value());
  EXPECT_GT(runs, attempts);
}

}  // namespace
}  // namespace qor::testing
