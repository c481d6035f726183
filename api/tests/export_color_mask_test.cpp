// The colour-mask export puts the mask colour setting back on every path
// and leaves the mask pass switched off; the colour it masks travels with
// the export, not through the setting.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "api/tests/cpu_export_fixture.h"
#include "api/tests/held_uri_resolver.h"

namespace qor::testing {
namespace {

// Runs mask exports on a 40 x 30 page. Each export answers once with two results, the image and
// its mask, and the tests compare the mask colour setting before and after.
class ExportColorMaskTest : public CpuExportTest {
 protected:
  void SetUp() override {
    startWithPage(40.0f, 30.0f);
    qor().update();
  }

  // An empty error means that result succeeded, but only when called is true; without an answer
  // both errors are empty too, which is why the flag is checked separately.
  struct Outcome {
    std::optional<std::string> imageError;
    std::optional<std::string> maskError;
    bool called = false;
  };

  // Drives no updates and returns right after the call, and the callback writes to a local. It
  // therefore suits exports that answer within the call; one that waits needs an outcome that
  // outlives the updates, as the waiting test has.
  Outcome run(Block block, const std::string& mime, float r, float g, float b) {
    Outcome outcome;
    qor().exportWithColorMaskToBuffer(
        block, mime, r, g, b,
        [&](QORResult<types::Data> image, QORResult<types::Data> mask) {
          outcome.called = true;
          if (!image.hasValue()) outcome.imageError = std::string(image.error().id());
          if (!mask.hasValue()) outcome.maskError = std::string(mask.error().id());
        },
        ExportOptions{});
    return outcome;
  }
};

TEST_F(ExportColorMaskTest, TheMaskColourSettingIsRestoredOnEveryPath) {
  // A half green that none of the cases uses as its mask, so a colour left behind in the setting
  // cannot pass for the restored one.
  const types::Color before = types::makeSRGBColor(0.0f, 0.5f, 0.0f, 1.0f);
  settings().colorMaskingSettings.maskColor = before;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The range is 0 to 1 for each channel: -0.0 counts as 0 and is accepted, 1.001 and NaN are
  // refused. White is in range but means no mask, which is an error of its own.
  const struct {
    Block block;
    std::string mime;
    float r, g, b;
    std::optional<std::string> error;
  } cases[] = {
      {page, "image/png", 1, 0, 0, std::nullopt},
      {page, "image/png", -0.0f, 0, 1, std::nullopt},
      {page, "image/png", 1, 1, 1, "ENCODE.COLOR_MASK_DISABLED"},
      {page, "image/svg+xml", 1, 0, 0, "ENCODE.SVG_COLOR_MASK_UNSUPPORTED"},
      {page, "image/gif", 1, 0, 0, "ENCODE.IMAGE_UNKNOWN_MIME"},
      {page, "image/png", 1.001f, 0, 0, "ENCODE.MASK_COLOR_OUT_OF_RANGE"},
      {page, "image/png", 0, nan, 0, "ENCODE.MASK_COLOR_OUT_OF_RANGE"},
      {987654, "image/png", 1, 0, 0, "BLOCK.UNKNOWN"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.block, c.mime, c.r, c.g, c.b);
    EXPECT_TRUE(outcome.called) << c.mime;
    // Both results carry the same error, so a refused export never hands out an image without its
    // mask.
    EXPECT_EQ(outcome.imageError, c.error) << c.mime << " " << c.r;
    EXPECT_EQ(outcome.maskError, c.error) << c.mime << " " << c.r;
    EXPECT_EQ(settings().colorMaskingSettings.maskColor, before) << c.mime << " " << c.r;
  }
}

// While the export waits on a picture that is still loading, the setting
// keeps the host's colour, and what the host writes there meanwhile neither
// changes the export's colour (white would switch the mask off) nor is
// overwritten when the export answers.
TEST_F(ExportColorMaskTest, AWaitingExportKeepsItsColourOutOfTheSetting) {
  // Holds back the picture's URI until the test answers it, which keeps the export waiting for as
  // long as the test needs.
  HeldUriAnswer answer;
  ASSERT_TRUE(holdUriAnswers(qor(), answer));
  const Block picture = addColorRect(5.0f, 5.0f, 20.0f, 10.0f, kRed).first;
  const Block fill = qor().createFill("image").value();
  ASSERT_TRUE(qor().setString(fill, "fill/image/imageFileURI", "https://example.test/held.png").hasValue());
  ASSERT_TRUE(qor().setFill(picture, fill).hasValue());
  const types::Color hosts = types::makeSRGBColor(0.0f, 0.5f, 0.0f, 1.0f);
  settings().colorMaskingSettings.maskColor = hosts;

  Outcome outcome;
  qor().exportWithColorMaskToBuffer(
      page, "image/png", 1, 0, 0,
      [&outcome](QORResult<types::Data> image, QORResult<types::Data>) {
        outcome.called = true;
        if (!image.hasValue()) outcome.imageError = std::string(image.error().id());
      },
      ExportOptions{});
  // Gives the export several chances to finish; it must still be waiting afterwards, or the checks
  // below would not cover the waiting time.
  for (int i = 0; i < 3; ++i) qor().update();
  ASSERT_TRUE(answer) << "the picture's URI is being resolved";
  ASSERT_FALSE(outcome.called);
  EXPECT_EQ(settings().colorMaskingSettings.maskColor, hosts);

  // White is the colour that gives ENCODE.COLOR_MASK_DISABLED when an export is asked for it, so
  // that error would show that the export had read the setting instead of its own red.
  const types::Color white = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
  settings().colorMaskingSettings.maskColor = white;
  // The file does not exist, so the picture fails to load and the export ends with an error. Which
  // one is left open; it just must not be the disabled mask's.
  answer(std::string("file:///nonexistent/held.png"));
  for (int i = 0; i < 10 && !outcome.called; ++i) qor().update();
  ASSERT_TRUE(outcome.called);
  ASSERT_TRUE(outcome.imageError.has_value());
  EXPECT_NE(*outcome.imageError, "ENCODE.COLOR_MASK_DISABLED");
  EXPECT_EQ(settings().colorMaskingSettings.maskColor, white);
}

}  // namespace
}  // namespace qor::testing
