// The area and output size of an export: design units, DPI, target sizes,
// strokes and margins, rounding, rotation, device limits, the refusal of
// areas that cannot be exported, and the format the request of the
// export's offscreen pass names.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/scene_passes.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_service.h"
#include "engine/export/export_area.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/result/error_cause.h"

namespace qor::testing {
namespace {

// The witness of the scene as a test leaves it.
struct TestWitness : entities::ScenePasses {
  using ScenePasses::witness;
};

// Holds a 400 x 300 page with one rectangle graphic at (10, 20), 100 x 50 in size. In the world
// the block therefore spans (10, 20) to (110, 70) with its centre at (60, 45); the tests write
// these numbers out, so moving or resizing it here changes what they expect.
class ExportAreaTest : public FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    std::tie(sceneBlock, page) = createSceneWithPage(400.0f, 300.0f);
    block = qor().create("graphic").value();
    EXPECT_TRUE(qor().setShape(block, qor().createShape("rect").value()).hasValue());
    EXPECT_TRUE(qor().setPositionX(block, 10.0f).hasValue());
    EXPECT_TRUE(qor().setPositionY(block, 20.0f).hasValue());
    EXPECT_TRUE(qor().setWidth(block, 100.0f).hasValue());
    EXPECT_TRUE(qor().setHeight(block, 50.0f).hasValue());
    EXPECT_TRUE(qor().appendChild(page, block).hasValue());
    // Lays the block out once. measure runs no pass of its own, so without this update there would
    // be no current frame for it to read.
    qor().update();
  }

  // Patches the scene's component directly. The tests measure straight afterwards without an
  // update, so unit, DPI and scale factor are read at the time of measuring.
  void sceneProps(types::DesignUnit unit, float dpi, float pixelScaleFactor) {
    scene().registry.patch<designblocks::SceneProps>(toEntity(sceneBlock), [&](designblocks::SceneProps& p) {
      p.designUnit = unit;
      p.dpi = dpi;
      p.pixelScaleFactor = pixelScaleFactor;
    });
  }

  // Measures without exporting. The defaults stand for a plain PNG; a maxSide of 0 means no device
  // limit, any other value is the longest side allowed, itself included. The witness is taken as
  // it stands, so a test that changes the layout through the facade calls update first, and one
  // that patches a frame must not.
  Result<exports::ExportArea> measure(Block target, types::MimeType mime = types::MimeType::ImagePng,
                             const ExportOptions& options = {}, std::int32_t maxSide = 0) {
    // The frames as the test laid them out (some are patched by hand, which
    // a pass would lay out again).
    return exports::measureExportArea(services(), TestWitness::witness(), toEntity(target), toEntity(sceneBlock), mime,
                                      options, maxSide);
  }

  Block sceneBlock = 0;
  Block page = 0;
  Block block = 0;
};

// The zoom comes from the unit and the DPI, and a target size replaces it by a ratio. Each row
// measures the same 100 x 50 block, so width and height in the table are that size times the zoom.
TEST_F(ExportAreaTest, OutputSizeFollowsUnitDpiAndTargetSize) {
  struct Case {
    types::DesignUnit unit;
    float dpi;
    float pixelScale;
    types::MimeType mime;
    ExportOptions options;
    float width;
    float height;
    const char* what;
  };
  // For a 100 x 50 block this target asks for ratios of 400 / 100 = 4 and 400 / 50 = 8. The larger
  // one scales both sides, so the output is 800 x 400: it covers the target instead of fitting
  // inside it.
  ExportOptions target;
  target.useTargetSize = true;
  target.targetWidth = 400.0f;
  target.targetHeight = 400.0f;
  // Worked zooms: at 254 DPI a millimetre is 254 / 25.4 = 10 pixels, so 100 become 1000. A PDF
  // counts 72 points an inch, so 100 inches are 7200 points at any DPI, while 100 pixels at 300
  // DPI are 100 / 300 * 72 = 24 points.
  const Case cases[] = {
      {types::DesignUnit::Pixel, 300, 1, types::MimeType::ImagePng, {}, 100, 50, "pixels as they are"},
      {types::DesignUnit::Pixel, 300, 2, types::MimeType::ImagePng, {}, 200, 100, "pixel scale factor"},
      {types::DesignUnit::Inch, 300, 1, types::MimeType::ImagePng, {}, 30000, 15000, "inches at 300 DPI"},
      {types::DesignUnit::Millimeter, 254, 1, types::MimeType::ImagePng, {}, 1000, 500, "millimetres at 254 DPI"},
      {types::DesignUnit::Inch, 300, 1, types::MimeType::Pdf, {}, 7200, 3600, "PDF in points whatever the DPI"},
      {types::DesignUnit::Pixel, 300, 1, types::MimeType::Pdf, {}, 24, 12, "PDF of pixels at 300 DPI"},
      {types::DesignUnit::Pixel, 300, 1, types::MimeType::ImagePng, target, 800, 400, "the larger ratio wins"},
  };
  for (const Case& c : cases) {
    sceneProps(c.unit, c.dpi, c.pixelScale);
    const auto area = measure(block, c.mime, c.options);
    ASSERT_TRUE(area.hasValue()) << c.what;
    EXPECT_FLOAT_EQ(area.value().exact.width, c.width) << c.what;
    EXPECT_FLOAT_EQ(area.value().exact.height, c.height) << c.what;
    // The integer size is compared by truncating the table's value, which works because the rows
    // hold whole numbers; a row with a fraction would need its rounded size spelled out.
    EXPECT_EQ(area.value().width, std::int32_t(c.width)) << c.what;
    EXPECT_EQ(area.value().height, std::int32_t(c.height)) << c.what;
  }
}

// Checks the transform, not only the size: a wrong origin would leave width and height right and
// still shift the drawing.
TEST_F(ExportAreaTest, TheAreaMapsOntoTheWholeOutput) {
  // Corners of the block land on the corners of the output, also rotated.
  const auto straight = measure(block);
  ASSERT_TRUE(straight.hasValue());
  const glm::vec2 topLeft = straight.value().worldToOutput.mapPoint({10, 20});
  const glm::vec2 bottomRight = straight.value().worldToOutput.mapPoint({110, 70});
  EXPECT_NEAR(topLeft.x, 0, 1e-3f);
  EXPECT_NEAR(topLeft.y, 0, 1e-3f);
  EXPECT_NEAR(bottomRight.x, 100, 1e-3f);
  EXPECT_NEAR(bottomRight.y, 50, 1e-3f);

  // A quarter turn makes the block's box in the world 50 x 100. The output stays 100 x 50, since
  // the area is measured in the block's own axes and worldToOutput takes the rotation back out.
  ASSERT_TRUE(qor().setRotation(block, float(M_PI / 2)).hasValue());
  qor().update();
  const auto turned = measure(block);
  ASSERT_TRUE(turned.hasValue());
  EXPECT_EQ(turned.value().width, 100) << "the block's own width, not its turned box";
  EXPECT_EQ(turned.value().height, 50);
  // The block's centre stays at the output's centre.
  const glm::vec2 centre = turned.value().worldToOutput.mapPoint({60, 45});
  EXPECT_NEAR(centre.x, 50, 1e-3f);
  EXPECT_NEAR(centre.y, 25, 1e-3f);
}

// The page is 400 x 300 from the origin. Without the overhang option its frame alone counts; with
// it, the area is the union of that frame and what the child covers.
TEST_F(ExportAreaTest, WithOverhangABlockCoversWhatItsDescendantsDrawOutsideIt) {
  ASSERT_TRUE(qor().setWidth(page, 400.0f).hasValue());
  ASSERT_TRUE(qor().setHeight(page, 300.0f).hasValue());
  const Block outside = qor().create("graphic").value();
  ASSERT_TRUE(qor().setShape(outside, qor().createShape("rect").value()).hasValue());
  ASSERT_TRUE(qor().appendChild(page, outside).hasValue());
  ExportOptions overhang;
  // Despite its name the option also acts on a graphic without text, as the child here is one.
  overhang.allowTextOverhang = true;
  struct Case {
    glm::vec2 position;
    glm::vec2 topLeft;      // world point on the output's top-left corner
    glm::vec2 bottomRight;  // and on its bottom-right one
  };
  // At (350, 250) the 100 x 100 child ends at (450, 350), so the union is 450 x 350 and starts at
  // the page's corner. At (-30, -20) it grows the other way: from (-30, -20) to (400, 300), which
  // is 430 x 320 and moves the output's origin as well.
  for (const Case& c : {Case{{350, 250}, {0, 0}, {450, 350}}, Case{{-30, -20}, {-30, -20}, {400, 300}}}) {
    SCOPED_TRACE(::testing::Message() << "child at " << c.position.x << ", " << c.position.y);
    ASSERT_TRUE(qor().setPositionX(outside, c.position.x).hasValue());
    ASSERT_TRUE(qor().setPositionY(outside, c.position.y).hasValue());
    ASSERT_TRUE(qor().setWidth(outside, 100.0f).hasValue());
    ASSERT_TRUE(qor().setHeight(outside, 100.0f).hasValue());
    qor().update();
    // Measured in the same layout as the grown area, so the difference between the two comes from
    // the option alone.
    const auto plain = measure(page);
    ASSERT_TRUE(plain.hasValue());
    EXPECT_EQ(plain.value().width, 400) << "the page's frame";
    EXPECT_EQ(plain.value().height, 300);
    const auto grown = measure(page, types::MimeType::ImagePng, overhang);
    ASSERT_TRUE(grown.hasValue());
    const glm::vec2 size = c.bottomRight - c.topLeft;
    EXPECT_EQ(grown.value().width, std::int32_t(size.x));
    EXPECT_EQ(grown.value().height, std::int32_t(size.y));
    // The union's corners have to land on the output's corners. In the second case a transform
    // still anchored at the page's origin would put this point at (-30, -20).
    const glm::vec2 corner = grown.value().worldToOutput.mapPoint(c.topLeft);
    EXPECT_NEAR(corner.x, 0, 1e-3f);
    EXPECT_NEAR(corner.y, 0, 1e-3f);
    const glm::vec2 far = grown.value().worldToOutput.mapPoint(c.bottomRight);
    EXPECT_NEAR(far.x, size.x, 1e-3f);
    EXPECT_NEAR(far.y, size.y, 1e-3f);
    // The scene covers the same bounds.
    const auto wholeScene = measure(sceneBlock, types::MimeType::ImagePng, overhang);
    ASSERT_TRUE(wholeScene.hasValue());
    EXPECT_EQ(wholeScene.value().width, std::int32_t(size.x));
    EXPECT_EQ(wholeScene.value().height, std::int32_t(size.y));
  }
  // A block without children or text keeps its frame.
  const auto alone = measure(block, types::MimeType::ImagePng, overhang);
  ASSERT_TRUE(alone.hasValue());
  EXPECT_EQ(alone.value().width, 100);
  EXPECT_EQ(alone.value().height, 50);
}

// A stroke or margin adds to the measured size, in contrast to the rounding at the end, which
// changes the output size and the zoom but not what is covered.
TEST_F(ExportAreaTest, StrokesAndMarginsWidenTheAreaAndRoundingRaisesTheZoom) {
  // The growth is the sum of both sides for a stroke of width 4: an outer stroke adds 4 on each
  // side, 8 together, a centred one half of that, and an inner one stays within the block.
  const struct {
    types::StrokePosition position;
    float grow;
  } strokes[] = {{types::StrokePosition::Outer, 8}, {types::StrokePosition::Center, 4}, {types::StrokePosition::Inner, 0}};
  ASSERT_TRUE(qor().setStrokeEnabled(block, true).hasValue());
  ASSERT_TRUE(qor().setStrokeWidth(block, 4.0f).hasValue());
  for (const auto& s : strokes) {
    ASSERT_TRUE(qor().setStrokePosition(block, s.position).hasValue());
    // No update is needed here: the stroke is read from the block when measuring, not from its
    // laid-out frame.
    const auto area = measure(block);
    ASSERT_TRUE(area.hasValue());
    EXPECT_FLOAT_EQ(area.value().exact.width, 100 + s.grow);
    EXPECT_FLOAT_EQ(area.value().exact.height, 50 + s.grow);
  }
  ASSERT_TRUE(qor().setStrokeEnabled(block, false).hasValue());
  // Margins are put in as a component, without a layout pass. The first and third values widen the
  // block, 100 + 5 + 3 = 108, and the second and fourth heighten it, 50 + 1 + 2 = 53.
  scene().registry.emplaceOrReplace<layout::Margin>(toEntity(block), layout::Margin{5, 1, 3, 2});
  auto margined = measure(block);
  ASSERT_TRUE(margined.hasValue());
  EXPECT_FLOAT_EQ(margined.value().exact.width, 108);
  EXPECT_FLOAT_EQ(margined.value().exact.height, 53);
  // Taken off again so that the rounding below starts from the bare block.
  scene().registry.remove<layout::Margin>(toEntity(block));

  // Half a pixel rounds up, so 100.5 gives 101 columns. The block's right edge is then at 10 +
  // 100.5 = 110.5 in the world.
  ASSERT_TRUE(qor().setWidth(block, 100.5f).hasValue());
  qor().update();
  const auto rounded = measure(block);
  ASSERT_TRUE(rounded.hasValue());
  EXPECT_EQ(rounded.value().width, 101);
  // The area still fills the output: its right edge lands on 101.
  EXPECT_NEAR(rounded.value().worldToOutput.mapPoint({110.5f, 45}).x, 101.0f * 101.0f / 100.5f - 0.25f, 0.3f);
}

// Covers both ends of the range: sizes that leave nothing to draw, and outputs longer than the
// device allows. The two have different errors, so a caller can tell them apart.
TEST_F(ExportAreaTest, UnusableAreasAndOversizedOutputsAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // One bad side is enough for a refusal. NaN compares false with everything, so a check written
  // as "size <= 0" would let it through, and infinity would pass such a check as well.
  for (const glm::vec2 size : {glm::vec2{0, 50}, glm::vec2{100, 0}, glm::vec2{-5, 50}, glm::vec2{nan, 50},
                               glm::vec2{100, inf}}) {
    // The frame is patched by hand because these sizes have to reach the measuring unchanged. An
    // update between here and measure would lay the block out again and replace them.
    scene().registry.patch<designblocks::DesignBlockFrame>(toEntity(block), [&](auto& frame) {
      frame.dimensions = {size.x, size.y, 0.0f};
    });
    const auto area = measure(block);
    ASSERT_FALSE(area.hasValue()) << size.x << " x " << size.y;
    EXPECT_EQ(std::string(area.error().id()), "ENCODE.BLOCK_SIZE_ZERO");
  }
  // Puts the usable frame back; otherwise the refusals below would be caused by the last bad size,
  // not by the target.
  scene().registry.patch<designblocks::DesignBlockFrame>(toEntity(block), [](auto& frame) {
    frame.dimensions = {100.0f, 50.0f, 0.0f};
  });
  // The larger ratio is 0.4 / 50 = 0.008, which gives an output of 0.8 x 0.4 pixels. That is
  // refused as empty, although the block itself has a proper size.
  ExportOptions tiny;
  tiny.useTargetSize = true;
  tiny.targetWidth = 0.4f;
  tiny.targetHeight = 0.4f;
  ASSERT_FALSE(measure(block, types::MimeType::ImagePng, tiny).hasValue());
  EXPECT_EQ(std::string(measure(block, types::MimeType::ImagePng, tiny).error().id()), "ENCODE.BLOCK_SIZE_ZERO");

  // With a height target left at its default the width decides: 4097 / 100 = 40.97, and 50 * 40.97
  // = 2048.5 rounds to the 2049 in the message. The limit is inclusive, so 4096 passes and one
  // more is refused.
  ExportOptions wide;
  wide.useTargetSize = true;
  wide.targetWidth = 4096.0f;
  EXPECT_TRUE(measure(block, types::MimeType::ImagePng, wide, 4096).hasValue()) << "the limit itself passes";
  wide.targetWidth = 4097.0f;
  const auto over = measure(block, types::MimeType::ImagePng, wide, 4096);
  ASSERT_FALSE(over.hasValue());
  EXPECT_EQ(errorText(over.error()),
            "The output size of 4097x2049 px for the export exceeds the maximum supported size 4096 of the device.");
}

// Thinner than half a point or pixel: a PDF page and an SVG document keep
// the exact size, a raster side is one pixel with the block drawn at its
// size in it (the other side not zoomed); a refusal names the block.
TEST_F(ExportAreaTest, ThinAreasExportAtTheirSize) {
  // At 300 DPI a pixel is 72 / 300 = 0.24 points, so the 0.3 high block is 0.072 points high on a
  // PDF page.
  sceneProps(types::DesignUnit::Pixel, 300.0f, 1.0f);
  ASSERT_TRUE(qor().setHeight(block, 0.3f).hasValue());
  qor().update();
  for (const types::MimeType mime : {types::MimeType::Pdf, types::MimeType::ImageSvg}) {
    // A PDF page's size is in points.
    const float unit = mime == types::MimeType::Pdf ? 72.0f / 300.0f : 1.0f;
    const auto area = measure(block, mime);
    ASSERT_TRUE(area.hasValue()) << errorText(area.error());
    EXPECT_FLOAT_EQ(area.value().exact.height, 0.3f * unit);
    // The whole-number height is still 1 so that it never becomes 0 here; for these formats the
    // exact size carries the true measure.
    EXPECT_EQ(area.value().height, 1);
    EXPECT_NEAR(area.value().worldToOutput.mapPoint({10, 20.3f}).y, 0.3f * unit, 1e-4f) << "the exact scale";
  }
  // Were the row's rounding from 0.3 to 1 to raise the zoom, as it does for larger sizes, the
  // factor of 3.33 would stretch the width to about 333 pixels.
  const auto raster = measure(block);
  ASSERT_TRUE(raster.hasValue());
  EXPECT_EQ(raster.value().width, 100);
  EXPECT_EQ(raster.value().height, 1);
  EXPECT_NEAR(raster.value().worldToOutput.mapPoint({110, 20}).x, 100.0f, 1e-3f) << "the width not zoomed";
  // Compares the distance between the block's top and bottom edges, which leaves open where in the
  // row the block lies.
  EXPECT_NEAR(raster.value().worldToOutput.mapPoint({10, 20.3f}).y - raster.value().worldToOutput.mapPoint({10, 20}).y,
              0.3f, 1e-4f)
      << "the block at its size in its one row";

  // Zero is the boundary: 0.3 exports, 0 does not, even as a PDF. The error chain gives the
  // block's id and measured size ahead of the message.
  ASSERT_TRUE(qor().setHeight(block, 0.0f).hasValue());
  qor().update();
  const auto refused = measure(block, types::MimeType::Pdf);
  ASSERT_FALSE(refused.hasValue());
  EXPECT_EQ(errorChainText(refused.error()),
            "[block " + std::to_string(block) + " measures 100 x 0] Block to export has size 0.");
}

// The limit applies to the pixels the page rasterises to, not to its points: 2 inches are 2 * 300
// = 600 pixels but only 2 * 72 = 144 points.
TEST_F(ExportAreaTest, APdfPageIsLimitedAsItRasterisesAtTheScenesDpi) {
  // 2 x 1 inches at 300 DPI: a 144 x 72 pt page that rasterises to 600 x 300.
  sceneProps(types::DesignUnit::Inch, 300.0f, 1.0f);
  // Patched without an update, like the sizes above, so the frame measured is exactly 2 x 1.
  scene().registry.patch<designblocks::DesignBlockFrame>(toEntity(block), [](auto& frame) {
    frame.dimensions = {2.0f, 1.0f, 0.0f};
  });
  const auto fits = measure(block, types::MimeType::Pdf, {}, 600);
  ASSERT_TRUE(fits.hasValue()) << "the limit itself passes: " << (fits.hasValue() ? "" : errorText(fits.error()));
  EXPECT_EQ(fits.value().width, 144);
  EXPECT_TRUE(measure(block, types::MimeType::Pdf, {}, 0).hasValue()) << "no limit";
  // One pixel under the 600 needed is refused, with an error of its own that names the DPI, since
  // lowering it makes the same page pass.
  const auto over = measure(block, types::MimeType::Pdf, {}, 599);
  ASSERT_FALSE(over.hasValue());
  EXPECT_EQ(std::string(over.error().id()), "ENCODE.PDF_RENDER_SIZE_EXCEEDS_MAX");
  EXPECT_EQ(errorText(over.error()),
            "The effective rendering size of 600x300 px (at 300 DPI) for the PDF export exceeds the maximum "
            "supported texture size 599 of the device. Try reducing the scene DPI or the size of the exported block.");
  // 144 pt would pass a limit of 200: the rasterised size is what counts.
  EXPECT_FALSE(measure(block, types::MimeType::Pdf, {}, 200).hasValue());
}

// A system at the end of every pass that keeps each format the request of
// a running offscreen pass names (Unknown for a pass without one).
class ExportFormatRecorder {
 public:
  // Appends the system, whose callback holds this object's address; the recorder therefore has to
  // outlive its place in the system list.
  explicit ExportFormatRecorder(core::ServiceRegistry& services) : systems_(services.get<entities::SystemService>()) {
    systems_.addSystem(std::make_unique<entities::FunctionalSystem>(
        [this](core::ServiceRegistry& running) {
          // The request is null in a pass that is not an offscreen one, which is recorded as
          // Unknown.
          const auto* request = running.get<entities::ScenePasses>().offscreenRequest();
          const types::MimeType mime = request != nullptr ? request->exportContext.format : types::MimeType::Unknown;
          // Repeats in a row are kept once, so the list shows changes of format and does not
          // depend on how many passes an export takes.
          if (seen.empty() || seen.back() != mime) seen.push_back(mime);
        },
        "ExportFormatRecorder"));
  }
  // Removes the last system, whichever that is. Nothing else may be added behind the recorder
  // while it lives, and recorders have to go in reverse order of their creation.
  ~ExportFormatRecorder() { systems_.systems.pop_back(); }
  // A copy would remove a second system on destruction, and the callback would still write to the
  // original.
  ExportFormatRecorder(const ExportFormatRecorder&) = delete;
  ExportFormatRecorder& operator=(const ExportFormatRecorder&) = delete;

  std::vector<types::MimeType> seen;

 private:
  entities::SystemService& systems_;
};

TEST_F(ExportAreaTest, APassNamesItsFormatAndUnknownAfterwards) {
  // The documents: this facade's context makes no raster surfaces.
  for (const auto& [text, mime] : {std::pair{"image/svg+xml", types::MimeType::ImageSvg},
                                   std::pair{"application/pdf", types::MimeType::Pdf}}) {
    // Made anew for each format, so its list starts empty and its system is gone before the next
    // one is added.
    ExportFormatRecorder recorder(services());
    bool done = false;
    qor().exportToBuffer(
        block, text,
        [&](QORResult<types::Data> result) {
          EXPECT_TRUE(result.hasValue()) << text;
          done = true;
        },
        {});
    qor().update();
    EXPECT_TRUE(done) << text;
    // The format has to come first: a pass without a request ahead of the export's would put
    // Unknown in front. The closing Unknown comes from a pass after the request was cleared.
    EXPECT_EQ(recorder.seen, (std::vector{mime, types::MimeType::Unknown})) << text;
    EXPECT_EQ(services().get<entities::ScenePasses>().offscreenRequest(), nullptr);
  }
  // A pass that fails leaves no request behind either.
  ASSERT_TRUE(qor().setWidth(block, 0.0f).hasValue());
  std::string error;
  // The width of 0 is still waiting for an update when the export starts, and no update follows
  // it, so the refusal has to reach the callback within this call.
  qor().exportToBuffer(
      block, "image/svg+xml",
      [&](QORResult<types::Data> result) {
        if (!result.hasValue()) error = result.error().id();
      },
      {});
  EXPECT_EQ(error, "ENCODE.BLOCK_SIZE_ZERO");
  EXPECT_EQ(services().get<entities::ScenePasses>().offscreenRequest(), nullptr);
}

}  // namespace
}  // namespace qor::testing
