// The scene render frame under test: a facade on a spying compute context
// (spying canvases, counted swaps and flushes, recorded offscreen sizes)
// holding one 100 x 80 page that the camera shows exactly at zoom 1.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/entities/singleton_component.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/gfx/text/typeface.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/render/scene_render_system.h"
#include "engine/resources/typeface_cache.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {

struct FrameDraw {
  gfx::Rect device;  // bounds of the path in device pixels
  gfx::Color4f color;
  int layerDepth = 0;
  gfx::Paint paint;
  gfx::Path path;    // in device pixels
};

// Records fills (paths and whole-canvas paints), layers and image draws.
class FrameSpyCanvas final : public gfx::Canvas {
 public:
  FrameSpyCanvas(int width, int height) : gfx::Canvas(width, height) {}
  std::vector<FrameDraw> draws;
  std::vector<gfx::Color4f> paints;
  std::vector<float> layerAlphas;
  std::vector<bool> layerBlenders;  // whether each layer's paint has a blender
  std::vector<std::pair<gfx::Rect, gfx::ClipOp>> clips;  // device bounds
  std::vector<std::pair<gfx::Rect, gfx::Rect>> images;  // (src, dst)
  int openLayers = 0;

 protected:
  void onDrawPath(const gfx::Path& path, const gfx::Paint& paint) override {
    draws.push_back({getTotalMatrix().mapRect(path.bounds()), paint.color(), openLayers, paint,
                     getTotalMatrix().mapPath(path)});
  }
  void onDrawPaint(const gfx::Paint& paint) override { paints.push_back(paint.color()); }
  void onDrawImageRect(const std::shared_ptr<const gfx::Image>&, const gfx::Rect& src, const gfx::Rect& dst,
                       const gfx::SamplingOptions&, const gfx::Paint*) override {
    images.emplace_back(src, getTotalMatrix().mapRect(dst));
  }
  void onSaveLayer(const gfx::SaveLayerRec& rec) override {
    ++openLayers;
    layerAlphas.push_back(rec.paint ? rec.paint->alphaf() : 1.0f);
    layerBlenders.push_back(rec.paint != nullptr && rec.paint->blender() != nullptr);
  }
  void onClipPath(const gfx::Path& path, gfx::ClipOp op, bool) override {
    clips.emplace_back(getTotalMatrix().mapRect(path.bounds()), op);
  }
  void onRestore(bool layer) override {
    if (layer) --openLayers;
  }
};

// A context that hands out spying canvases and counts buffer swaps.
class FrameSpyContext final : public compute::DummyComputeContext {
 public:
  void setSize(std::uint32_t width, std::uint32_t height) override {
    width_ = width;
    height_ = height;
  }
  std::uint32_t getWidth() const override { return width_; }
  std::uint32_t getHeight() const override { return height_; }
  gfx::Canvas* getCanvas(compute::WorkingColorSpace) override {
    if (!display || display->width() != int(width_)) display = std::make_unique<FrameSpyCanvas>(int(width_), int(height_));
    return display.get();
  }
  void flushCanvas() override { ++flushes; }
  void swapBuffers() override { ++swaps; }
  std::shared_ptr<gfx::Surface> createOffscreenSurface(std::int32_t width, std::int32_t height,
                                                       compute::WorkingColorSpace) override {
    offscreenSizes.emplace_back(width, height);
    return gfx::Surface::makeRaster(width, height);
  }

  std::unique_ptr<FrameSpyCanvas> display;
  std::vector<std::pair<int, int>> offscreenSizes;
  int flushes = 0;
  int swaps = 0;

 private:
  std::uint32_t width_ = 100;
  std::uint32_t height_ = 80;
};

// A scene with one 100 x 80 page whose camera shows exactly the page at
// zoom 1 on a 100 x 80 picture.
class SceneRenderFrameTest : public ::testing::Test {
 public:
  void SetUp() override { use(std::make_shared<FrameSpyContext>()); }

  void use(std::shared_ptr<compute::IComputeContext> context) {
    api.reset();
    context_ = context;
    api = std::make_unique<QOR>(context, std::make_shared<audio::AudioContext>(), settings::QORSettings{});
    // The frames here are drawn with every page visible, or with the culling
    // state a test sets between the update and the drawing.
    settings().features.viewportCullingEnabled = false;
    designblocks::SceneProps props;
    props.layout = types::SceneLayout::Free;
    sceneBlock = scene::SceneActions::createScene(services(), props, false, 0.0f).value();
    page = designblocks::DesignBlockActions::createBlock(services(), "//velmar.qor/page");
    scene::SceneActions::addPageToScene(scene(), sceneBlock, page);
    // Dimming outside the pages and the page's title would add draws to
    // every frame.
    settings().page.dimOutOfPageAreas = false;
    settings().page.title.show = false;
    api->setWidth(toBlock(page), 100.0f);
    api->setHeight(toBlock(page), 80.0f);
    api->update();
    camera = scene::findCameraOfScene(scene(), sceneBlock);
    setCamera(100.0f, 80.0f, 1.0f);
  }

  // The camera centred on the page.
  void setCamera(float width, float height, float zoom) {
    scene().registry.patch<designblocks::Camera>(camera, [&](designblocks::Camera& c) {
      c.resolution = {width, height};
      c.zoomLevel = zoom;
      c.pixelRatio = 1.0f;
    });
    api->setPositionX(toBlock(camera), 50.0f);
    api->setPositionY(toBlock(camera), 40.0f);
    api->update();
  }

  ecs::Entity graphic(ecs::Entity parent, const std::string& shape, float x, float y, float w, float h,
                      types::Color color) {
    const Block block = api->create("graphic").value();
    EXPECT_TRUE(api->setShape(block, api->createShape(shape).value()).hasValue());
    const Block fill = api->createFill("color").value();
    EXPECT_TRUE(api->setFill(block, fill).hasValue());
    EXPECT_TRUE(api->setColor(fill, "fill/color/value", color).hasValue());
    EXPECT_TRUE(api->setPositionX(block, x).hasValue());
    EXPECT_TRUE(api->setPositionY(block, y).hasValue());
    EXPECT_TRUE(api->setWidth(block, w).hasValue());
    EXPECT_TRUE(api->setHeight(block, h).hasValue());
    EXPECT_TRUE(api->appendChild(toBlock(parent), block).hasValue());
    return toEntity(block);
  }

  // A grey rectangle on the page at (x, y) of w x h that is a placeholder,
  // its placeholder behaviour on and showing `controls`.
  ecs::Entity placeholder(float x, float y, float w, float h, designblocks::PlaceholderControls controls) {
    const ecs::Entity block = graphic(page, "rect", x, y, w, h, types::makeSRGBColor(0.5f, 0.5f, 0.5f, 1));
    auto& registry = scene().registry;
    registry.emplaceOrReplace<designblocks::IsPlaceholderTag>(block);
    registry.emplaceOrReplace<designblocks::PlaceholderControls>(block, controls);
    registry.emplaceOrReplace<designblocks::PlaceholderBehavior>(block, designblocks::PlaceholderBehavior{true});
    return block;
  }

  // One frame through the system itself, after bringing the scene up to
  // date.
  void frame() {
    api->update();
    editor::SceneRenderSystem().update(services());
  }

  FrameSpyContext& spy() { return dynamic_cast<FrameSpyContext&>(*context_); }
  core::ServiceRegistry& services() { return servicesOf(*api); }
  entities::SceneEntitiesService& scene() { return services().get<entities::SceneEntitiesService>(); }
  settings::QORSettings& settings() {
    return settings::getSettings(services().get<entities::MainEntitiesService>().registry);
  }
  // Makes DejaVu Sans the default font and waits until it has loaded.
  std::shared_ptr<const gfx::Typeface> loadDefaultTestFont() {
    const std::string font = "file:///usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    settings().defaultFontFileUri = font;
    settings().web.localFileDirectories = "/usr/share/fonts";
    std::shared_ptr<const gfx::Typeface> typeface;
    for (int attempt = 0; attempt < 200 && typeface == nullptr; ++attempt) {
      typeface = compute::getTypeface(services(), font, resource::ResourceLifetime::Persistent);
      if (typeface == nullptr) {
        api->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return typeface;
  }
  std::uint64_t frameCount() {
    const auto* metrics = scene().registry.tryGet<scene::SceneRenderMetrics>(sceneBlock);
    return metrics ? metrics->frameCount : 0;
  }

  std::shared_ptr<compute::IComputeContext> context_;
  std::unique_ptr<QOR> api;
  ecs::Entity sceneBlock = ecs::nullEntity;
  ecs::Entity page = ecs::nullEntity;
  ecs::Entity camera = ecs::nullEntity;
};

inline void expectFrameRect(const gfx::Rect& actual, float l, float t, float r, float b, const std::string& what) {
  EXPECT_NEAR(actual.left, l, 0.01f) << what;
  EXPECT_NEAR(actual.top, t, 0.01f) << what;
  EXPECT_NEAR(actual.right, r, 0.01f) << what;
  EXPECT_NEAR(actual.bottom, b, 0.01f) << what;
}

}  // namespace qor::testing
