// A facade test fixture for what exports draw: the facade on a CPU
// offscreen context, a scene holding one page of a given size, rectangles
// with a colour fill on it and a sharp drop shadow.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <utility>

#include "api/qor.h"
#include "api/tests/api_test_support.h"
#include "engine/compute/offscreen_cpu_context.h"
#include "engine/gfx/core/color4f.h"

namespace qor::testing {

// A facade on a CPU offscreen context, an offline audio context and the
// default settings.
inline std::unique_ptr<QOR> makeCpuFacade() {
  return std::make_unique<QOR>(std::make_shared<compute::OffscreenCPUContext>(1, 1),
                               std::make_shared<audio::AudioContext>(), settings::QORSettings{});
}

class CpuExportTest : public FacadeTest {
 protected:
  // Each test starts its facade on the CPU context (startWithPage): none is
  // made before, to be thrown away unused.
  void SetUp() override {}

  // Starts the facade on a CPU offscreen context with a new scene holding
  // one page of `width` x `height`, sized through the facade as well.
  void startWithPage(float width, float height) {
    api = makeCpuFacade();
    std::tie(sceneBlock, page) = createSceneWithPage(width, height);
    EXPECT_TRUE(qor().setWidth(page, width).hasValue());
    EXPECT_TRUE(qor().setHeight(page, height).hasValue());
  }

  // A rectangle graphic on the page at (x, y) of `width` x `height`, filled
  // by a colour fill block of `color`; returns {graphic, fill}.
  std::pair<Block, Block> addColorRect(float x, float y, float width, float height, const gfx::Color4f& color) {
    const Block graphic = qor().create("graphic").value();
    EXPECT_TRUE(qor().setShape(graphic, qor().createShape("rect").value()).hasValue());
    const Block fill = qor().createFill("color").value();
    EXPECT_TRUE(qor().setColorRGBA(fill, "fill/color/value", color.r, color.g, color.b, color.a).hasValue());
    EXPECT_TRUE(qor().setFill(graphic, fill).hasValue());
    EXPECT_TRUE(qor().setPositionX(graphic, x).hasValue());
    EXPECT_TRUE(qor().setPositionY(graphic, y).hasValue());
    EXPECT_TRUE(qor().setWidth(graphic, width).hasValue());
    EXPECT_TRUE(qor().setHeight(graphic, height).hasValue());
    EXPECT_TRUE(qor().appendChild(page, graphic).hasValue());
    return {graphic, fill};
  }

  // Turns on the block's drop shadow in `color`, moved by (x, y) and not
  // blurred.
  void setSharpDropShadow(Block block, const gfx::Color4f& color, float x, float y) {
    EXPECT_TRUE(qor().setDropShadowEnabled(block, true).hasValue());
    EXPECT_TRUE(qor().setDropShadowColorRGBA(block, color.r, color.g, color.b, color.a).hasValue());
    EXPECT_TRUE(qor().setDropShadowOffsetX(block, x).hasValue());
    EXPECT_TRUE(qor().setDropShadowOffsetY(block, y).hasValue());
    EXPECT_TRUE(qor().setDropShadowBlurRadiusX(block, 0.0f).hasValue());
    EXPECT_TRUE(qor().setDropShadowBlurRadiusY(block, 0.0f).hasValue());
  }

  Block sceneBlock = 0;
  Block page = 0;
};

inline constexpr gfx::Color4f kRed{1, 0, 0, 1};
inline constexpr gfx::Color4f kBlue{0, 0, 1, 1};
inline constexpr gfx::Color4f kWhite{1, 1, 1, 1};

}  // namespace qor::testing
