// Adding a loaded file to a fill's source set: the image's pixel size, the
// replacement of a source of the same width, the crop refresh of the first
// source, and the errors, each reported exactly once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "api/tests/ready_resource.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/resource_registry.h"
#include "engine/types/mime_type.h"
#include "engine/types/value_types.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

class SourceSetLoadingTest : public AppearanceTest {
 protected:
  // A ready resource under `uri` holding `bytes`.
  void serve(const std::string& uri, const std::vector<std::uint8_t>& bytes) {
    // The type is PNG whatever the bytes are, so broken data gets as far as the decoder before it
    // fails.
    putReadyResource(services().get<resource::ResourceRegistry>(), uri, bytes.data(), bytes.size(),
                     types::MimeType::ImagePng);
  }
  // A real PNG of the given size.
  void servePng(const std::string& uri, int width, int height) {
    auto bitmap = gfx::Bitmap::allocate(gfx::ImageInfo::makeN32Premul(width, height));
    ASSERT_TRUE(bitmap.has_value());
    // The byte count uses rowBytes and not width times pixel size, because a row may carry
    // padding.
    std::memset(bitmap->data(), 0xFF, bitmap->rowBytes() * static_cast<std::size_t>(height));
    auto png = gfx::encodePng(bitmap->pixmap(), 6);
    ASSERT_TRUE(png.hasValue());
    serve(uri, png.value());
  }

  // Runs the add and collects every call of the completion.
  struct Outcome {
    int calls = 0;
    std::string error;  // "" for success
  };
  // The completion shares ownership of the outcome because a video load can call it in a later
  // frame, after this function has returned. Counting the calls lets a test tell a second report
  // from a single one.
  std::shared_ptr<Outcome> add(Block block, const std::string& key, const std::string& uri, bool video = false) {
    auto outcome = std::make_shared<Outcome>();
    auto completion = [outcome](const QORResult<void>& result) {
      ++outcome->calls;
      outcome->error = errorIdOf(result);
    };
    const auto returned = video ? qor().addVideoFileURIToSourceSet(block, key, uri, completion)
                                : qor().addImageFileURIToSourceSet(block, key, uri, completion);
    // The return value succeeds even for a blank URI or a dead block. Failures arrive through the
    // completion alone, so callers must look at the outcome.
    EXPECT_TRUE(returned.hasValue());
    return outcome;
  }

  // Works for image fills only, since it reads the ImageFill component; the tests read a video
  // fill's set through getSourceSet.
  const types::SourceSet& setOf(Block fill) { return reg().get<db::ImageFill>(toEntity(fill)).sourceSet; }
};

TEST_F(SourceSetLoadingTest, TheImagesSizeIsAddedAndASourceOfTheSameWidthIsReplaced) {
  servePng("mem://wide.png", 40, 30);
  servePng("mem://narrow.png", 20, 10);
  servePng("mem://wide-again.png", 40, 12);
  const Block fill = qor().createFill("image").value();
  const std::string key = "fill/image/sourceSet";

  for (const char* uri : {"mem://wide.png", "mem://narrow.png"}) {
    const auto outcome = add(fill, key, uri);
    // The images are ready in the registry, so the completion has run by the time add returns and
    // no update() is needed.
    EXPECT_EQ(outcome->calls, 1) << uri;
    EXPECT_EQ(outcome->error, "") << uri;
  }
  auto read = qor().getSourceSet(fill, key).value();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], (types::Source{"mem://wide.png", 40, 30}));
  EXPECT_EQ(read[1], (types::Source{"mem://narrow.png", 20, 10}));

  // Same width: the new URI and height take the old source's place.
  EXPECT_EQ(add(fill, key, "mem://wide-again.png")->error, "");
  read = qor().getSourceSet(fill, key).value();
  // Only the width decides the match. The 40 x 12 image pushes out the 40 x 30 one and the set
  // stays at two sources.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], (types::Source{"mem://wide-again.png", 40, 12}));
}

// The width of the content over its height, as the block's crop places it
// in the laid-out frame.
float contentAspect(QOR& qor, Block block) {
  // The crop scales are relative to the frame, so scale times frame size gives the size of the
  // content. A 200 x 100 image covering a 100 x 100 frame has the scales 2 and 1, and 2 * 100 / (1
  // * 100) is 2. The frame must have been laid out by update() before this is called.
  return qor.getCropScaleX(block).value() * qor.getLastFrameWidth(block).value() /
         (qor.getCropScaleY(block).value() * qor.getLastFrameHeight(block).value());
}

TEST_F(SourceSetLoadingTest, TheFirstSourceRecomputesTheCropOfTheBlocksShowingTheFillInTheirOwnMode) {
  servePng("mem://first.png", 200, 100);
  servePng("mem://second.png", 100, 50);
  // Three blocks share this one fill, so a single add has to refit each of them.
  const Block fill = qor().createFill("image").value();
  // Every mode survives the refit; Crop is fitted once to cover the frame.
  struct Shown {
    types::ContentFillMode mode;
    Block block;
  };
  std::vector<Shown> shown;
  // The order matters: the checks after the resize use index 0 as the Cover block and index 2 as
  // the Contain block.
  for (const auto mode : {types::ContentFillMode::Cover, types::ContentFillMode::Crop, types::ContentFillMode::Contain}) {
    const Block block = graphic();
    ASSERT_TRUE(qor().setShape(block, qor().createShape("//velmar.qor/shape/rect").value()).hasValue());
    ASSERT_TRUE(qor().setWidth(block, 100.0f).hasValue());
    ASSERT_TRUE(qor().setHeight(block, 100.0f).hasValue());
    ASSERT_TRUE(qor().setFill(block, fill).hasValue());
    ASSERT_TRUE(qor().setContentFillMode(block, mode).hasValue());
    shown.push_back({mode, block});
  }
  // The frames get their 100 x 100 size here, and the refit needs that size to work out the crop.
  qor().update();

  // No update() follows before the checks, so the refit must be done when the completion reports
  // success.
  EXPECT_EQ(add(fill, "fill/image/sourceSet", "mem://first.png")->error, "");
  for (const Shown& s : shown) {
    const int mode = static_cast<int>(s.mode);
    EXPECT_EQ(qor().getContentFillMode(s.block).value(), s.mode) << mode;
    EXPECT_NEAR(contentAspect(qor(), s.block), 2.0f, 1e-3f) << mode;
  }
  // A later resize keeps the photo's aspect where the engine places it.
  for (const Shown& s : shown) ASSERT_TRUE(qor().setWidth(s.block, 300.0f).hasValue());
  qor().update();
  EXPECT_NEAR(contentAspect(qor(), shown[0].block), 2.0f, 1e-3f);
  // The frame is now 300 x 100. To cover it, an image twice as wide as high needs 300 x 150, and
  // 150 / 100 gives the vertical scale of 1.5.
  EXPECT_NEAR(qor().getCropScaleY(shown[0].block).value(), 1.5f, 1e-3f);
  // Inside 300 x 100 the contained image is 200 x 100, so the scales are about 0.667 and 1 and the
  // aspect is still 2. The Crop block is left out of the checks after the resize.
  EXPECT_NEAR(contentAspect(qor(), shown[2].block), 2.0f, 1e-3f);

  // Later sources leave the crops alone.
  ASSERT_TRUE(qor().setContentFillMode(shown[0].block, types::ContentFillMode::Crop).hasValue());
  const float scaleY = qor().getCropScaleY(shown[0].block).value();
  EXPECT_EQ(add(fill, "fill/image/sourceSet", "mem://second.png")->error, "");
  EXPECT_EQ(qor().getCropScaleY(shown[0].block).value(), scaleY);
}

// Both images are 200 wide, so the second takes the place of the first and is again the only
// source. That must count as a first source, or the crop would keep the old image's aspect.
TEST_F(SourceSetLoadingTest, ReplacingTheOnlySourceRecomputesTheCropAsAFirstSourceDoes) {
  servePng("mem://landscape.png", 200, 100);
  servePng("mem://panorama.png", 200, 50);
  const Block block = graphic();
  ASSERT_TRUE(qor().setShape(block, qor().createShape("//velmar.qor/shape/rect").value()).hasValue());
  ASSERT_TRUE(qor().setWidth(block, 100.0f).hasValue());
  ASSERT_TRUE(qor().setHeight(block, 100.0f).hasValue());
  const Block fill = qor().createFill("image").value();
  ASSERT_TRUE(qor().setFill(block, fill).hasValue());
  ASSERT_TRUE(qor().setContentFillMode(block, types::ContentFillMode::Crop).hasValue());
  qor().update();

  EXPECT_EQ(add(fill, "fill/image/sourceSet", "mem://landscape.png")->error, "");
  EXPECT_NEAR(contentAspect(qor(), block), 2.0f, 1e-3f);
  EXPECT_EQ(add(fill, "fill/image/sourceSet", "mem://panorama.png")->error, "");
  ASSERT_EQ(setOf(fill).size(), 1u);
  // Covering the 100 x 100 frame with a 200 x 50 image takes the scales 4 and 1, and 4 * 100 / (1
  // * 100) is 4. Without the refit the aspect would still be 2.
  EXPECT_NEAR(contentAspect(qor(), block), 4.0f, 1e-3f);
  EXPECT_EQ(qor().getContentFillMode(block).value(), types::ContentFillMode::Crop);
}

TEST_F(SourceSetLoadingTest, FailuresAreReportedOnceAndLeaveTheSetAlone) {
  servePng("mem://kept.png", 16, 8);
  serve("mem://broken.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  const Block fill = qor().createFill("image").value();
  ASSERT_EQ(add(fill, "fill/image/sourceSet", "mem://kept.png")->error, "");
  const Block videoFill = qor().createFill("video").value();
  struct Case {
    const char* name;
    Block block;
    std::string key;
    std::string uri;
    const char* error;  // nullptr: the error getSourceSet gives for the key
  };
  // The rows cover failures of the bytes, the URI, the key and the block. The ones aimed at the
  // image fill run against the same set, so a stray write by one of them shows up in the size
  // check after the loop.
  const Case cases[] = {
      {"bytes that do not decode", fill, "fill/image/sourceSet", "mem://broken.png", "BLOCK.IMAGE_LOAD_FAILED"},
      {"blank URI", fill, "fill/image/sourceSet", "  ", "BLOCK.IMAGE_LOAD_FAILED"},
      {"unknown key", fill, "fill/image/sourceSets", "mem://kept.png", nullptr},
      {"key of another kind", fill, "fill/image/imageFileURI", "mem://kept.png", "BLOCK.PROPERTY_GETTER_MISMATCH"},
      {"dead block", destroyedBlock(), "fill/image/sourceSet", "mem://kept.png", nullptr},
      // A video fill's own set is readable, but an image has no place there.
      {"video fill", videoFill, "fill/video/sourceSet", "mem://kept.png", "BLOCK.IMAGE_FILL_UNSUPPORTED"},
  };
  for (const Case& c : cases) {
    const auto outcome = add(c.block, c.key, c.uri);
    // For the rows without a fixed error the expected one is asked from getSourceSet, so adding
    // and reading must refuse a bad key or a dead block in the same way.
    const std::string expected = c.error ? c.error : errorIdOf(qor().getSourceSet(c.block, c.key));
    // Guards the comparison below: if getSourceSet succeeded, the expected text would be empty and
    // would match an add that wrongly succeeded.
    EXPECT_FALSE(expected.empty()) << c.name;
    EXPECT_EQ(outcome->calls, 1) << c.name;
    EXPECT_EQ(outcome->error, expected) << c.name;
  }
  ASSERT_EQ(setOf(fill).size(), 1u);
  EXPECT_EQ(setOf(fill).begin()->uri, "mem://kept.png");
}

TEST_F(SourceSetLoadingTest, VideoFilesThatCannotBeOpenedLeaveTheSetAlone) {
  const Block videoFill = qor().createFill("video").value();
  const auto before = qor().getSourceSet(videoFill, "fill/video/sourceSet").value();
  const std::pair<std::string, std::string> cases[] = {
      {"fill/video/sourceSet", "BLOCK.VIDEO_LOAD_FAILED"},
      {"fill/video/sourceSets", errorIdOf(qor().getSourceSet(videoFill, "fill/video/sourceSets"))},
  };
  for (const auto& [key, error] : cases) {
    // Nothing was served under this name, so the load cannot succeed even with the right key.
    const auto outcome = add(videoFill, key, "mem://clip.mp4", true);
    // The video's load ends in a later frame.
    for (int frame = 0; frame < 50 && outcome->calls == 0; ++frame) qor().update();
    // The wait is limited to 50 frames, so a load that never ends shows up here as a count of 0
    // and does not hang the test.
    EXPECT_EQ(outcome->calls, 1) << key;
    EXPECT_EQ(outcome->error, error) << key;
  }
  // Comparing the whole set with the copy taken at the start also catches a source that was added
  // and not taken back after the failure.
  EXPECT_EQ(qor().getSourceSet(videoFill, "fill/video/sourceSet").value(), before);
}

}  // namespace
}  // namespace qor::testing::appearance
