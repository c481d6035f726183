// Image fill file URI, and source sets by key with their crop refresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/qor.h"
#include "api/fills_effects/qor_fill_sources.h"
#include "api/tests/appearance_test_support.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"

namespace qor::testing::appearance {
namespace {

class FillSourcesTest : public AppearanceTest {};

TEST_F(FillSourcesTest, ImageFileURIByKeyAndDirectly) {
  const Block fill = qor().createFill("image").value();
  // Written by key and read directly, then the other way round, so both routes must share one
  // value. An empty string is a valid URI to store.
  ASSERT_TRUE(qor().setString(fill, "fill/image/imageFileURI", "https://example.test/a.png").hasValue());
  EXPECT_EQ(getFillImageFileURI(qor(), fill).value(), "https://example.test/a.png");
  ASSERT_TRUE(setFillImageFileURI(qor(), fill, "").hasValue());
  EXPECT_EQ(qor().getString(fill, "fill/image/imageFileURI").value(), "");
  // A live block without an image fill and an unknown id give different errors.
  EXPECT_EQ(errorIdOf(getFillImageFileURI(qor(), graphic())), "BLOCK.IMAGE_FILL_UNSUPPORTED");
  EXPECT_EQ(errorIdOf(setFillImageFileURI(qor(), kNeverIssued, "x")), "BLOCK.UNKNOWN");
}

TEST_F(FillSourcesTest, SourceSetsKeepTheFirstSourceOfEachWidthAndReadWidestFirst) {
  const Block fill = qor().createFill("image").value();
  // Two sources are 480 wide. The first one, a, stays and d is dropped even though its height
  // differs; the rest reads back as 1920, 960, 480.
  const std::vector<types::Source> sources = {
      {"a", 480, 270}, {"b", 1920, 1080}, {"c", 960, 540}, {"d", 480, 300}};
  ASSERT_TRUE(qor().setSourceSet(fill, "fill/image/sourceSet", sources).hasValue());
  const auto read = qor().getSourceSet(fill, "fill/image/sourceSet").value();
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].uri, "b");
  EXPECT_EQ(read[1].uri, "c");
  EXPECT_EQ(read[2].uri, "a");
  // Three entries in the component show that the duplicate is dropped when the set is stored, not
  // filtered out on reading.
  EXPECT_EQ(reg().get<designblocks::ImageFill>(toEntity(fill)).sourceSet.size(), 3u);
  // Another container type on a reflected source set is refused unchanged.
  EXPECT_EQ(errorIdOf(qor().getGradientColorStops(fill, "fill/image/sourceSet")), "BLOCK.PROPERTY_GETTER_MISMATCH");
  EXPECT_EQ(errorIdOf(qor().setString(fill, "fill/image/sourceSet", "x")), "BLOCK.PROPERTY_SETTER_MISMATCH");
  // The refused string write must leave the stored set as it was.
  EXPECT_EQ(qor().getSourceSet(fill, "fill/image/sourceSet").value().size(), 3u);
}

}  // namespace
}  // namespace qor::testing::appearance
