// Exports show a block's effects, blur and animations: the fill runs through
// the effect stack, and the block is drawn as its animations have it at the
// playback time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <cstdint>

#include "api/tests/cpu_export_fixture.h"
#include "api/tests/png_export_capture.h"
#include "api/tests/ready_resource.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/effects/builtin_shaders.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/core/image_info.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/resource_registry.h"
#include "engine/serialize/spot_color_registry.h"

namespace qor::testing {
namespace {

// Each test starts with one graphic at (40, 10), 40 x 20 in size, on a 100 x 50 page. It covers x
// 40 to 80 and y 10 to 30, and its colour (0.4, 0.2, 0.2) has room to get brighter without
// reaching 1. Most tests attach something to this graphic, export it and look at the middle pixel.
class ExportEffectsAnimationTest : public CpuExportTest {
 protected:
  void SetUp() override {
    startWithPage(100.0f, 50.0f);
    graphic = addColorRect(40.0f, 10.0f, 40.0f, 20.0f, {0.4f, 0.2f, 0.2f, 1.0f}).first;
  }

  // The exported pixels of `block` as PNG, decoded.
  gfx::Bitmap exportPng(Block block) {
    // The capture lives on this stack frame and update() is what moves the export on, so the loop
    // has to run before the image is taken out. An export still unanswered after 20 updates leaves
    // no image and fails the second check.
    PngExportCapture exported;
    startPngExport(qor(), block, exported);
    for (int i = 0; i < 20 && !exported.answered(); ++i) qor().update();
    EXPECT_FALSE(exported.error) << *exported.error;
    EXPECT_TRUE(exported.image);
    return exported.image ? std::move(*exported.image) : gfx::Bitmap{};
  }

  // Exports the block by itself and reads its middle pixel, away from antialiased edges. Nothing
  // of the page lies behind it, so the alpha is the block's own. An empty image gives a default
  // colour instead of a read outside the pixels.
  gfx::Color4f centre(Block block) {
    const gfx::Bitmap image = exportPng(block);
    if (image.width() == 0) return {};
    return image.pixmap().getColor(image.width() / 2, image.height() / 2);
  }

  // Writes the Duration component in the registry directly, in seconds.
  void setDuration(Block animation, double seconds) {
    scene().registry.patch<designblocks::Duration>(toEntity(animation),
                                                   [seconds](designblocks::Duration& d) { d.value = seconds; });
  }

  Block graphic = 0;
};

TEST_F(ExportEffectsAnimationTest, AnAdjustmentsEffectBrightensTheExportedFill) {
  // Measured before the effect exists, so the later checks compare against what this export path
  // really gives for the fill.
  const gfx::Color4f plain = centre(graphic);
  EXPECT_NEAR(plain.r, 0.4f, 0.01f);
  const Block effect = qor().createEffect("adjustments").value();
  ASSERT_TRUE(qor().setFloat(effect, "effect/adjustments/brightness", 0.3f).hasValue());
  ASSERT_TRUE(qor().appendEffect(graphic, effect).hasValue());
  const gfx::Color4f brighter = centre(graphic);
  EXPECT_GT(brighter.r, plain.r + 0.1f);
  EXPECT_GT(brighter.g, plain.g + 0.1f);
  EXPECT_NEAR(brighter.a, 1.0f, 0.01f);
  // A disabled effect changes nothing.
  ASSERT_TRUE(qor().setEffectEnabled(effect, false).hasValue());
  const gfx::Color4f disabled = centre(graphic);
  EXPECT_NEAR(disabled.r, plain.r, 0.01f);
  EXPECT_NEAR(disabled.g, plain.g, 0.01f);
}

// Documents keep a block's fill as vectors unless an effect or blur really
// changes it: a no-op effect, a disabled one and a blur that blurs nothing
// leave the fill as it is; a working effect or blur turns it into a
// picture.
TEST_F(ExportEffectsAnimationTest, DocumentsRasterOnlyFillsThatEffectsChange) {
  // Builds a step that creates an effect, lets `set` configure it and then appends it to a block.
  // The inner lambda captures by copy because `type` and `set` are parameters that are gone by the
  // time the case loop calls it. A failed ASSERT in these lambdas leaves the lambda, not the test.
  const auto effect = [&](const char* type, const std::function<void(Block)>& set = {}) {
    return [=, this](Block block) {
      const Block e = qor().createEffect(type).value();
      if (set) set(e);
      ASSERT_TRUE(qor().appendEffect(block, e).hasValue());
    };
  };
  // The same for a blur. A block takes one blur through setBlur, where effects are appended to a
  // list, and the blur is switched on explicitly.
  const auto blur = [&](const char* type, const std::function<void(Block)>& set = {}) {
    return [=, this](Block block) {
      const Block b = qor().createBlur(type).value();
      if (set) set(b);
      ASSERT_TRUE(qor().setBlur(block, b).hasValue());
      ASSERT_TRUE(qor().setBlurEnabled(block, true).hasValue());
    };
  };
  const struct {
    const char* what;
    std::function<void(Block)> add;
    // Whether the exported document is expected to contain an embedded image.
    bool picture;
  } cases[] = {
      {"adjustments all zero", effect("adjustments"), false},
      {"HSP adjustments", effect("hsp_selective_adjustments",
                                 [&](Block e) { ASSERT_TRUE(qor().setFloat(e, "effect/hsp_selective_adjustments/hueRed", 0.5f).hasValue()); }),
       false},
      {"a disabled effect", effect("posterize", [&](Block e) { ASSERT_TRUE(qor().setEffectEnabled(e, false).hasValue()); }),
       false},
      {"a uniform blur of intensity 0",
       blur("uniform", [&](Block b) { ASSERT_TRUE(qor().setFloat(b, "blur/uniform/intensity", 0.0f).hasValue()); }), false},
      {"a linear blur along no line", blur("linear", [&](Block b) {
         // Both ends of the line are put at (0, 0), so it has no length to blur along.
         ASSERT_TRUE(qor().setFloat(b, "blur/linear/x2", 0.0f).hasValue());
         ASSERT_TRUE(qor().setFloat(b, "blur/linear/y2", 0.0f).hasValue());
         ASSERT_TRUE(qor().setFloat(b, "blur/linear/x1", 0.0f).hasValue());
         ASSERT_TRUE(qor().setFloat(b, "blur/linear/y1", 0.0f).hasValue());
       }),
       false},
      {"brightened", effect("adjustments", [&](Block e) {
         ASSERT_TRUE(qor().setFloat(e, "effect/adjustments/brightness", 0.3f).hasValue());
       }),
       true},
      {"a uniform blur", blur("uniform"), true},
  };
  // Each case gets a block of its own, exported to both formats, so nothing attached in one case
  // reaches the next.
  for (const auto& c : cases) {
    const Block block = addColorRect(0.0f, 0.0f, 40.0f, 20.0f, {0.4f, 0.2f, 0.2f, 1.0f}).first;
    c.add(block);
    for (const std::string mime : {"image/svg+xml", "application/pdf"}) {
      std::optional<std::string> text;
      qor().exportToBuffer(
          block, mime,
          [&](QORResult<types::Data> result) {
            // A failure here returns from the callback alone. The text then stays empty, the loop
            // runs out and the ASSERT after it ends the test.
            ASSERT_TRUE(result.hasValue()) << result.error().getMessage();
            text = std::string(reinterpret_cast<const char*>(result.value().bytes.get()), result.value().size);
          },
          ExportOptions{});
      for (int i = 0; i < 20 && !text; ++i) qor().update();
      ASSERT_TRUE(text) << c.what << " " << mime;
      // Looks for the image element in SVG and for the image object's dictionary entry in PDF. The
      // PDF match depends on the exact spacing and on the dictionary being written as plain text.
      const bool picture = text->find(mime == "image/svg+xml" ? "<image" : "/Subtype /Image") != std::string::npos;
      EXPECT_EQ(picture, c.picture) << c.what << " " << mime;
    }
    ASSERT_TRUE(qor().destroy(block).hasValue());
  }
}

// The shader source of the adjustments effect as the bundle gives it.
void putAdjustmentsSource(resource::ResourceRegistry& resources, std::string_view text) {
  putReadyResource(resources, "bundle://velmar.dravik/shaders/adjustments.sksl", text, types::MimeType::None);
}

TEST_F(ExportEffectsAnimationTest, AnEffectWaitsForItsShaderSourceFromTheLibrary) {
  auto& resources = services().get<resource::ResourceRegistry>();
  // The empty resource has to be in place before the effect is created, or the effect might find a
  // source and never wait.
  resources.setResource("bundle://velmar.dravik/shaders/adjustments.sksl", resource::Resource{});  // loading
  const gfx::Color4f plain = centre(graphic);
  const Block effect = qor().createEffect("adjustments").value();
  ASSERT_TRUE(qor().setFloat(effect, "effect/adjustments/brightness", 0.3f).hasValue());
  ASSERT_TRUE(qor().appendEffect(graphic, effect).hasValue());
  const ecs::Entity entity = toEntity(effect);

  // While the source loads the export waits, with the effect pending on
  // the shader; it is never delivered without its effect.
  PngExportCapture exported;
  startPngExport(qor(), graphic, exported);
  // Runs all three updates without an early exit, so that a export delivered too soon would show
  // up as answered.
  for (int i = 0; i < 3; ++i) qor().update();
  EXPECT_FALSE(exported.answered());
  EXPECT_TRUE(scene().registry.allOf<designblocks::PendingState>(entity));
  ASSERT_TRUE(scene().registry.allOf<designblocks::WaitingOnResource>(entity));
  // This is not the key the source is stored under in the registry: it has no bundle scheme, says
  // "shader" instead of "shaders" and has no file ending.
  EXPECT_EQ(scene().registry.get<designblocks::WaitingOnResource>(entity).uri, "//velmar.dravik/shader/adjustments");

  // The source arrives; as the resource progression does then, the effect
  // is woken and compiled, and the export delivers the brighter fill.
  putAdjustmentsSource(resources, *gfx::builtInShaderSource("adjustments"));
  // The test adds this tag by hand, standing in for the resource progression. The LUT test below
  // needs no such step.
  scene().registry.getOrEmplace<designblocks::PendingDoneTag>(entity);
  for (int i = 0; i < 10 && !exported.answered(); ++i) qor().update();
  ASSERT_FALSE(exported.error) << *exported.error;
  ASSERT_TRUE(exported.image);
  const gfx::Bitmap& image = *exported.image;
  // Compared with the export made before the effect was added; without the effect the two would be
  // equal.
  EXPECT_GT(image.pixmap().getColor(image.width() / 2, image.height() / 2).r, plain.r + 0.1f);
  // Once the shader compiles, the effect must be left neither waiting nor failed, since either
  // state would affect the next export.
  EXPECT_FALSE(scene().registry.allOf<designblocks::PendingState>(entity));
  EXPECT_FALSE(scene().registry.allOf<designblocks::ErrorState>(entity));
}

TEST_F(ExportEffectsAnimationTest, AShaderSourceThatDoesNotCompileMarksTheEffect) {
  // The source is ready but names a kernel that does not exist, so the failure comes from
  // compiling and not from loading. It is stored before the effect is created, so the effect meets
  // this text first.
  putAdjustmentsSource(services().get<resource::ResourceRegistry>(), "// #kernel no_such_kernel\nuniform shader image;\n");
  const Block effect = qor().createEffect("adjustments").value();
  ASSERT_TRUE(qor().setFloat(effect, "effect/adjustments/brightness", 0.3f).hasValue());
  ASSERT_TRUE(qor().appendEffect(graphic, effect).hasValue());
  // The effect carries the shader error, and an export stops at it as at
  // any failed block.
  PngExportCapture exported;
  startPngExport(qor(), graphic, exported);
  for (int i = 0; i < 5 && !exported.answered(); ++i) qor().update();
  EXPECT_FALSE(exported.image);
  // The export reports the general error for a failed block. The actual cause is kept in the
  // ErrorState of the effect's entity, which the next checks read.
  EXPECT_EQ(exported.error, std::optional<std::string>("ENCODE.CANCELLED_BY_BLOCK_ERROR"));
  ASSERT_TRUE(scene().registry.allOf<designblocks::ErrorState>(toEntity(effect)));
  EXPECT_EQ(scene().registry.get<designblocks::ErrorState>(toEntity(effect)).type,
            designblocks::BlockErrorType::SHADER_COMPILATION_FAILED);
  // A failed effect must not stay pending as well, or it would look as if it were still waiting
  // for its shader.
  EXPECT_FALSE(scene().registry.allOf<designblocks::PendingState>(toEntity(effect)));
}

TEST_F(ExportEffectsAnimationTest, EffectsDrawSpotColoursAsTheScenesApproximations) {
  // A full duotone in one spot colour paints the fill in that colour: the
  // registered approximation, or magenta for a name the scene does not know.
  services().get<scene::SpotColorRegistry>().setRGBApproximation("Ink", types::RGBColor{0.0f, 0.0f, 1.0f});
  const Block effect = qor().createEffect("duotone_filter").value();
  // At full intensity, with the light and dark colours equal, the result no longer depends on the
  // fill's brightness. The fill (0.4, 0.2, 0.2) comes out as (0, 0, 1) for "Ink" and as (1, 0, 1)
  // for "Unknown".
  ASSERT_TRUE(qor().setFloat(effect, "effect/duotone_filter/intensity", 1.0f).hasValue());
  ASSERT_TRUE(qor().appendEffect(graphic, effect).hasValue());
  for (const auto& [name, expected] : {std::pair<std::string, gfx::Color4f>{"Ink", {0.0f, 0.0f, 1.0f, 1.0f}},
                                       std::pair<std::string, gfx::Color4f>{"Unknown", {1.0f, 0.0f, 1.0f, 1.0f}}}) {
    // Both ends of the duotone are set on the same effect in each round. Changing just one would
    // leave a mix of the two colours.
    ASSERT_TRUE(qor().setColorSpot(effect, "effect/duotone_filter/lightColor", name, 1.0f).hasValue());
    ASSERT_TRUE(qor().setColorSpot(effect, "effect/duotone_filter/darkColor", name, 1.0f).hasValue());
    const gfx::Color4f c = centre(graphic);
    EXPECT_NEAR(c.r, expected.r, 0.02f) << name;
    EXPECT_NEAR(c.g, expected.g, 0.02f) << name;
    EXPECT_NEAR(c.b, expected.b, 0.02f) << name;
  }
}

// A PNG of 2 x 2 green pixels: a one-tile LUT table that maps every colour
// to green.
std::vector<std::uint8_t> greenTablePng() {
  const std::vector<std::uint8_t> pixels(16, 0);
  std::vector<std::uint8_t> rgba = pixels;
  for (std::size_t i = 0; i < 4; ++i) {
    // Four pixels of four bytes each: pixel 2, for example, sets bytes 9 (green) and 11 (alpha)
    // and leaves 8 and 10 at zero.
    rgba[i * 4 + 1] = 255;
    rgba[i * 4 + 3] = 255;
  }
  // The pixmap points into rgba, which therefore has to live until encodePng is done. A row is 2
  // pixels of 4 bytes, hence the stride of 8.
  const gfx::Pixmap pixmap(gfx::ImageInfo::make(2, 2, gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul), rgba.data(),
                           8);
  auto encoded = gfx::encodePng(pixmap, 6);
  EXPECT_TRUE(encoded.hasValue());
  return encoded.hasValue() ? encoded.value() : std::vector<std::uint8_t>{};
}

// A resource of the registry: loading (without bytes) or ready with them.
void putResource(resource::ResourceRegistry& resources, const std::string& uri,
                 const std::optional<std::vector<std::uint8_t>>& bytes) {
  // Only nullopt means loading. An empty vector, which greenTablePng returns when encoding fails,
  // is still stored as ready.
  if (bytes) {
    putReadyResource(resources, uri, bytes->data(), bytes->size(), types::MimeType::ImagePng);
  } else {
    resources.setResource(uri, resource::Resource{});
  }
}

TEST_F(ExportEffectsAnimationTest, AnExportWaitsForALutTableAndDrawsThroughIt) {
  const std::string uri = "test://tables/green.png";
  auto& resources = services().get<resource::ResourceRegistry>();
  // Registered as loading before the effect gets the URI, so the effect finds a known resource
  // without data.
  putResource(resources, uri, std::nullopt);
  const Block lut = qor().createEffect("lut_filter").value();
  ASSERT_TRUE(qor().setString(lut, "effect/lut_filter/lutFileURI", uri).hasValue());
  // The tile counts must match the picture: the 2 x 2 table holds a single tile, so 1 by 1.
  ASSERT_TRUE(qor().setInt(lut, "effect/lut_filter/horizontalTileCount", 1).hasValue());
  ASSERT_TRUE(qor().setInt(lut, "effect/lut_filter/verticalTileCount", 1).hasValue());
  ASSERT_TRUE(qor().appendEffect(graphic, lut).hasValue());
  const ecs::Entity effect = toEntity(lut);

  PngExportCapture exported;
  startPngExport(qor(), graphic, exported);
  // All five updates run, so an export that did not wait would have the time to finish and be
  // caught below.
  for (int i = 0; i < 5; ++i) qor().update();
  // While the table loads the export waits, and the effect waits on it.
  EXPECT_FALSE(exported.answered());
  EXPECT_TRUE(scene().registry.allOf<designblocks::PendingState>(effect));
  ASSERT_TRUE(scene().registry.allOf<designblocks::WaitingOnResource>(effect));
  EXPECT_EQ(scene().registry.get<designblocks::WaitingOnResource>(effect).uri, uri);

  // Replaces the loading entry under the same URI. No tag is set by hand here: the updates that
  // follow have to notice the table and release the effect themselves.
  putResource(resources, uri, greenTablePng());
  for (int i = 0; i < 20 && !exported.answered(); ++i) qor().update();
  ASSERT_FALSE(exported.error) << *exported.error;
  ASSERT_TRUE(exported.image);
  const gfx::Color4f c = exported.image->pixmap().getColor(exported.image->width() / 2, exported.image->height() / 2);
  // All table pixels are green, so any interpolation between them is green too, and the fill (0.4,
  // 0.2, 0.2) becomes (0, 1, 0).
  EXPECT_NEAR(c.r, 0.0f, 0.02f);
  EXPECT_NEAR(c.g, 1.0f, 0.02f);
  EXPECT_NEAR(c.b, 0.0f, 0.02f);
  EXPECT_FALSE(scene().registry.allOf<designblocks::PendingState>(effect));
  EXPECT_FALSE(scene().registry.allOf<designblocks::ErrorState>(effect));
}

TEST_F(ExportEffectsAnimationTest, ALutWithoutATableFailsTheExport) {
  const Block lut = qor().createEffect("lut_filter").value();  // its URI is empty
  ASSERT_TRUE(qor().appendEffect(graphic, lut).hasValue());
  PngExportCapture exported;
  startPngExport(qor(), graphic, exported);
  // Without a table there is nothing to wait for: the export has to answer with an error within
  // five updates, unlike the test above, where it stays open.
  for (int i = 0; i < 5 && !exported.answered(); ++i) qor().update();
  EXPECT_FALSE(exported.image);
  EXPECT_EQ(exported.error, "ENCODE.CANCELLED_BY_BLOCK_ERROR");
  ASSERT_TRUE(scene().registry.allOf<designblocks::ErrorState>(toEntity(lut)));
  EXPECT_EQ(scene().registry.get<designblocks::ErrorState>(toEntity(lut)).uri, "");
}

TEST_F(ExportEffectsAnimationTest, AFadeInHalfWayExportsAtHalfOpacity) {
  const Block fade = qor().createAnimation("fade").value();
  setDuration(fade, 1.0);
  ASSERT_TRUE(qor().setInAnimation(graphic, fade).hasValue());
  const struct {
    double time;
    // Covers the start, the middle and a time after the end of the one-second fade: 0.5 s of 1 s
    // gives alpha 0.5, and at 2 s the block stays fully opaque.
    float alpha;
  } cases[] = {{0.0, 0.0f}, {0.5, 0.5f}, {2.0, 1.0f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(qor().setPlaybackTime(page, c.time).hasValue());
    // The animation is applied to the block during update(), so the new time needs one before the
    // export starts.
    qor().update();
    EXPECT_NEAR(centre(graphic).a, c.alpha, 0.03f) << c.time;
  }
}

TEST_F(ExportEffectsAnimationTest, WithBlockAnimationsOffAnExportShowsTheBlockAsItIs) {
  const Block fade = qor().createAnimation("fade").value();
  setDuration(fade, 1.0);
  ASSERT_TRUE(qor().setInAnimation(graphic, fade).hasValue());
  ASSERT_TRUE(qor().setPlaybackTime(page, 0.0).hasValue());
  qor().update();
  EXPECT_NEAR(centre(graphic).a, 0.0f, 0.03f) << "faded out at the start";
  // The playback time stays at 0, where the fade hides the block, so an alpha of 1 afterwards can
  // come only from this setting.
  settings().blockAnimations.enabled = false;
  qor().update();
  EXPECT_NEAR(centre(graphic).a, 1.0f, 0.03f);
  // Turning animations off must also remove the overrides already stored on the block, not just
  // stop new ones.
  EXPECT_FALSE(scene().registry.allOf<animation::AnimationOverrides>(toEntity(graphic)));
}

TEST_F(ExportEffectsAnimationTest, ASlideInStartsOutsideThePage) {
  const Block slide = qor().createAnimation("slide").value();
  setDuration(slide, 1.0);
  ASSERT_TRUE(qor().setInAnimation(graphic, slide).hasValue());
  const struct {
    double time;
    bool shown;
  } cases[] = {{0.0, false}, {2.0, true}};
  for (const auto& c : cases) {
    ASSERT_TRUE(qor().setPlaybackTime(page, c.time).hasValue());
    qor().update();
    // Exports the page and not the graphic, because a slide shows as a change of place on the
    // page.
    const gfx::Bitmap image = exportPng(page);
    ASSERT_EQ(image.width(), 100);
    // (60, 20) is the middle of the graphic's resting place, x 40 to 80 and y 10 to 30. At time 0
    // the graphic's colour must be missing there; at 2 s, after the one-second slide, it must be
    // back.
    const gfx::Color4f inside = image.pixmap().getColor(60, 20);
    const bool shown = std::abs(inside.r - 0.4f) < 0.02f && std::abs(inside.g - 0.2f) < 0.02f;
    EXPECT_EQ(shown, c.shown) << c.time;
  }
}

TEST_F(ExportEffectsAnimationTest, AnExportMarksItsHierarchyOnlyWhileItDraws) {
  auto& registry = scene().registry;
  // A child of the graphic belongs to the exported hierarchy too.
  const Block child = qor().create("graphic").value();
  ASSERT_TRUE(qor().appendChild(graphic, child).hasValue());
  // The page is the graphic's parent and not part of what is exported. Its tag is set before the
  // listener is connected, so it does not end up in `marked`.
  registry.emplace<designblocks::InExportHierarchyTag>(toEntity(page));  // left over: cleared as well
  std::vector<ecs::Entity> marked;
  // Records each entity as it is tagged, because the tags are gone again by the time exportPng
  // returns. The connection is declared after `marked` and so is released before it.
  ecs::ScopedConnection connection = registry.onConstruct<designblocks::InExportHierarchyTag>().connectCallable(
      [&marked](ecs::Registry&, ecs::Entity e) { marked.push_back(e); });
  exportPng(graphic);
  std::sort(marked.begin(), marked.end());
  // An entity can be tagged more than once and in any order, so both lists are sorted and
  // duplicates dropped before comparing.
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  std::vector<ecs::Entity> expected{toEntity(graphic), toEntity(child)};
  std::sort(expected.begin(), expected.end());
  // The page must be absent here: the export marks the block and its descendants, not its
  // ancestors.
  EXPECT_EQ(marked, expected);
  // Holds for the whole registry, so it also covers the tag left on the page.
  EXPECT_TRUE(registry.storage<designblocks::InExportHierarchyTag>().empty());
}

}  // namespace
}  // namespace qor::testing
