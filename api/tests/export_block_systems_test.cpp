// An export of a block of an up-to-date scene: bringing the scene up to date
// before the drawing finds nothing to do for the block systems (per-block
// update, layout, post-layout), so they do not walk the pages again, neither
// in the export's own pass nor in the update after it. What the export
// changes for its time (the export marks, the format it names) concerns the
// drawing only.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "api/tests/png_export_capture.h"
#include "api/tests/scene_frame_fixture.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/system_group.h"
#include "engine/entities/system_service.h"

namespace qor::testing {
namespace {

class ExportBlockSystemsTest : public SceneRenderFrameTest {
 protected:
  void SetUp() override {
    SceneRenderFrameTest::SetUp();
    graphic(page, "rect", 10.0f, 10.0f, 30.0f, 20.0f, types::makeSRGBColor(1.0f, 0.0f, 0.0f, 1.0f));
    other = toEntity(api->create("page").value());
    ASSERT_TRUE(api->setWidth(toBlock(other), 100.0f).hasValue());
    ASSERT_TRUE(api->setHeight(toBlock(other), 80.0f).hasValue());
    ASSERT_TRUE(api->appendChild(toBlock(sceneBlock), toBlock(other)).hasValue());
    graphic(other, "ellipse", 20.0f, 20.0f, 40.0f, 40.0f, types::makeSRGBColor(0.0f, 0.0f, 1.0f, 1.0f));
    api->update();
    countBlockSystemRuns();
  }

  // Appends a member to the block systems' group that counts the group's runs.
  void countBlockSystemRuns() {
    for (const auto& system : services().get<entities::SystemService>().systems) {
      auto* group = dynamic_cast<entities::SystemGroup*>(system.get());
      if (group == nullptr || group->name != "DesignBlocks System Group") continue;
      group->addSystem(std::make_unique<entities::FunctionalSystem>(
          [this](core::ServiceRegistry&) { ++blockSystemRuns; }, "BlockSystemRunCounter"));
      return;
    }
    FAIL() << "no block systems group";
  }

  PngExportCapture exportPage(ecs::Entity exported) {
    PngExportCapture capture;
    startPngExport(*api, toBlock(exported), capture);
    for (int i = 0; i < 3 && !capture.answered(); ++i) api->update();
    return capture;
  }

  ecs::Entity other = ecs::nullEntity;
  std::size_t blockSystemRuns = 0;
};

TEST_F(ExportBlockSystemsTest, AnExportOfAnUpToDatePageLeavesTheBlockSystemsIdle) {
  api->update();
  blockSystemRuns = 0;
  const PngExportCapture exported = exportPage(page);
  ASSERT_FALSE(exported.error) << *exported.error;
  ASSERT_TRUE(exported.image);
  ASSERT_EQ(exported.image->width(), 100);
  ASSERT_EQ(exported.image->height(), 80);
  const gfx::Color4f inside = exported.image->pixmap().getColor(25, 20);
  EXPECT_GT(inside.r, 0.9f);
  EXPECT_LT(inside.b, 0.1f);
  api->update();
  EXPECT_EQ(blockSystemRuns, 0u);
}

// A change waiting when the export starts still reaches the exported page.
TEST_F(ExportBlockSystemsTest, AChangeMadeBeforeTheExportIsInThePicture) {
  const ecs::Entity moved = graphic(page, "rect", 60.0f, 50.0f, 20.0f, 20.0f, types::makeSRGBColor(0, 1, 0, 1));
  ASSERT_TRUE(api->setPositionX(toBlock(moved), 70.0f).hasValue());
  blockSystemRuns = 0;
  const PngExportCapture exported = exportPage(page);
  ASSERT_FALSE(exported.error) << *exported.error;
  ASSERT_TRUE(exported.image);
  // Green where the block went, the white page where it was.
  EXPECT_LT(exported.image->pixmap().getColor(85, 60).r, 0.1f);
  EXPECT_GT(exported.image->pixmap().getColor(65, 60).r, 0.9f);
  EXPECT_GT(blockSystemRuns, 0u);
}

}  // namespace
}  // namespace qor::testing
