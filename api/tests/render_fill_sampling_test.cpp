// Which fill pictures are sampled through mipmaps.
#include <gtest/gtest.h>

#include <utility>

#include "api/tests/api_test_support.h"
#include "engine/gfx/core/sampling.h"
#include "engine/render/fill_sampling.h"

namespace qor::testing {
namespace {

// Asks render::fillImageSampling directly which sampling it picks for a block and its fill,
// without drawing a frame. withFill builds a rect graphic with the wanted fill, and samplingOf
// looks that fill up again on each call, so a test can change the block's effects between two
// calls and compare the answers.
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
  const std::pair<const char*, gfx::SamplingOptions> cases[] = {
      {"pixelize", gfx::SamplingOptions::linear()},        {"radial_pixel", gfx::SamplingOptions::linear()},
      {"shifter", gfx::SamplingOptions::linear()},         {"cross_cut", gfx::SamplingOptions::linear()},
      {"mirror", gfx::SamplingOptions::linear()},          {"posterize", gfx::SamplingOptions::linearMipmapped()},
      {"outliner", gfx::SamplingOptions::linearMipmapped()}, {"tv_glitch", gfx::SamplingOptions::linearMipmapped()},
  };
  // Four states on a fresh block: no effect, effect enabled, disabled, and enabled again beside
  // posterize. For mirror the answers run mipmapped, linear, mipmapped, linear; for posterize all
  // four are mipmapped.
  for (const auto& [name, expected] : cases) {
    const Block block = withFill("image");
    EXPECT_EQ(samplingOf(block), gfx::SamplingOptions::linearMipmapped()) << name << ": without effects";
    const Block effect = qor().createEffect(name).value();
    qor().appendEffect(block, effect).value();
    // Nothing has enabled the effect explicitly yet, so the linear rows also rely on a new effect
    // starting out enabled.
    EXPECT_EQ(samplingOf(block), expected) << name;
    qor().setEffectEnabled(effect, false).value();
    EXPECT_EQ(samplingOf(block), gfx::SamplingOptions::linearMipmapped()) << name << ": a disabled effect does not count";
    // Beside another effect that does not mind the levels.
    qor().setEffectEnabled(effect, true).value();
    qor().appendEffect(block, qor().createEffect("posterize").value()).value();
    EXPECT_EQ(samplingOf(block), expected) << name << " with posterize";
  }
}

TEST_F(FillSamplingTest, MovingPicturesNeverUseMipmaps) {
  createSceneWithPage();
  // No effect is attached, so the linear answer comes from the video fill alone.
  EXPECT_EQ(samplingOf(withFill("video")), gfx::SamplingOptions::linear());
}

}  // namespace
}  // namespace qor::testing
