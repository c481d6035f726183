// Which fill pictures are sampled through mipmaps.
#include <gtest/gtest.h>

#include "api/tests/api_test_support.h"
#include "engine/gfx/sampling.h"
#include "engine/render/fill_sampling.h"

namespace qor::testing {
namespace {

class FillSamplingTest : public FacadeTest {
 protected:
  gfx::SamplingOptions samplingOf(Block block) {
    return render::fillImageSampling(services(), toEntity(block), toEntity(qor().getFill(block).value()));
  }
  Block withFill(const std::string& fill) {
    const Block block = qor().create("graphic").value();
    EXPECT_TRUE(qor().setShape(block, qor().createShape("rect").value()).hasValue());
    EXPECT_TRUE(qor().setFill(block, qor().createFill(fill).value()).hasValue());
    return block;
  }
};

TEST_F(FillSamplingTest, StillPicturesUseMipmapsUnlessAnEnabledEffectNeedsEveryPixel) {
  createSceneWithPage();
  const Block block = withFill("image");
  EXPECT_EQ(samplingOf(block), gfx::SamplingOptions::linearMipmapped());
  const Block pixelize = qor().createEffect("pixelize").value();
  qor().appendEffect(block, pixelize).value();
  EXPECT_EQ(samplingOf(block), gfx::SamplingOptions::linearMipmapped()) << "pixelize reads averaged levels fine";
  const Block crossCut = qor().createEffect("cross_cut").value();
  qor().appendEffect(block, crossCut).value();
  EXPECT_EQ(samplingOf(block), gfx::SamplingOptions::linear());
  qor().setEffectEnabled(crossCut, false).value();
  EXPECT_EQ(samplingOf(block), gfx::SamplingOptions::linearMipmapped()) << "a disabled effect does not count";
  qor().appendEffect(block, qor().createEffect("mirror").value()).value();
  EXPECT_EQ(samplingOf(block), gfx::SamplingOptions::linear());
}

TEST_F(FillSamplingTest, MovingPicturesNeverUseMipmaps) {
  createSceneWithPage();
  EXPECT_EQ(samplingOf(withFill("video")), gfx::SamplingOptions::linear());
}

}  // namespace
}  // namespace qor::testing
