/*
 * Tests the effect and blur block types from their saved documents to the pixels they produce. The
 * fixture registers the types, so a test creates blocks by key, edits them by patching their props
 * component, and saves or loads them as JSON. Some tests look at the uniforms an effect writes for
 * its shader; others put effects in a block's stack, run it over a small image and check both the
 * pixels and the state components left on the effect. Shaders and tables come from lookups the
 * test passes in, which lets it answer as loading, failed or ready.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/effects/blur_blocks.h"
#include "engine/designblocks/blocks/effects/effect_blocks.h"
#include "engine/designblocks/blocks/effects/effect_stack.h"
#include "engine/designblocks/registration/block_type_registration.h"
#include "engine/designblocks/tests/animation_block_fixture.h"
#include "engine/entities/system_service.h"
#include "engine/gfx/effects/builtin_shaders.h"
#include "engine/gfx/effects/runtime_effect.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/types/json_document_parse.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {
namespace {

class EffectBlocksTest : public animation_testing::AnimationBlockFixture {
 protected:
  EffectBlocksTest() {
    registerBuiltInBlockTypes(*types_);
    registerDesignBlocksModuleBlockTypes(*types_);
  }

  // Keys come in the order the object holds them, so comparing the result with a list checks order
  // as well as presence. The expected lists are not alphabetical ("size" comes before "amount" for
  // glow), which relies on Json keeping insertion order.
  std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
  }

  // What the shader of the effect `key` is given for an image of 7 x 5 by
  // a new effect block whose props `set` edited: the shader and the floats
  // of its uniforms. No shader (and a failure) when the effect has no
  // binding or its binding names no built-in shader.
  struct WrittenUniforms {
    std::shared_ptr<const gfx::RuntimeEffect> shader;
    std::vector<float> values;
    // The floats written for one of the shader's uniforms.
    std::vector<float> of(const gfx::RuntimeUniform& uniform) const {
      // Offsets and counts are in floats, not bytes: offset 2 with count 3 gives the values at 2,
      // 3 and 4. The uniform must belong to this shader, since the range is taken as it stands.
      return {values.begin() + uniform.offset, values.begin() + uniform.offset + uniform.count};
    }
  };
  // Creates the effect, lets set edit its props, then has the binding write into a builder made
  // for the shader. The edit has to come before the binding reads the props; what set leaves alone
  // keeps its initial value.
  WrittenUniforms writtenUniforms(const std::string& key, const std::function<void(ecs::Registry&, Entity)>& set,
                                  const EffectSpotColorLookup& spots) {
    const Entity effect = create(key);
    set(reg(), effect);
    const EffectShaderBinding* binding = effectShaderBinding(key);
    // ASSERT macros need a function returning void, so a missing binding is recorded with
    // ADD_FAILURE and an empty result is returned. Callers must test shader for null before they
    // use values.
    if (binding == nullptr) {
      ADD_FAILURE() << key << " has no shader binding";
      return {};
    }
    WrittenUniforms written{gfx::builtInEffect(binding->shaderName), {}};
    if (written.shader == nullptr) {
      ADD_FAILURE() << key << " names no built-in shader";
      return {};
    }
    gfx::RuntimeShaderBuilder builder(written.shader);
    // Width and height differ, so an effect that mixed the two up would write a different
    // imageSize.
    binding->uniforms(*scene_, effect, {7.0f, 5.0f}, builder, spots);
    written.values.assign(builder.uniforms().begin(), builder.uniforms().end());
    return written;
  }
};

TEST_F(EffectBlocksTest, EveryEffectHasItsDocumentForm) {
  struct Case {
    std::string name;
    int version;
    std::vector<std::string> keys;  // after "enabled" and "version"
  };
  const Case cases[] = {
      {"pixelize", 2, {"horizontalPixelCount", "verticalPixelCount"}},
      {"radial_pixel", 2, {"radius", "segments"}},
      {"liquid", 2, {"amount", "scale", "speed", "time"}},
      {"outliner", 2, {"amount", "passthrough"}},
      {"dot_pattern", 2, {"dots", "size", "blur"}},
      {"posterize", 2, {"levels"}},
      {"tv_glitch", 2, {"distortion", "distortion2", "speed", "rollSpeed", "time"}},
      {"half_tone", 2, {"angle", "scale"}},
      {"linocut", 2, {"scale"}},
      {"shifter", 2, {"amount", "angle"}},
      {"mirror", 2, {"side"}},
      {"glow", 2, {"size", "amount", "darkness"}},
      {"vignette", 2, {"offset", "darkness"}},
      {"tilt_shift", 2, {"amount", "position"}},
      {"extrude_blur", 2, {"amount", "time"}},
      {"sharpie", 2, {}},
      {"recolor", 2, {"fromColor", "toColor", "colorMatch", "brightnessMatch", "smoothness"}},
      {"green_screen", 2, {"fromColor", "colorMatch", "smoothness", "spill"}},
      {"mask_color", 2, {"maskColor", "maskMultiplier", "notMaskMultiplier", "replaceInsteadMultiply"}},
      {"duotone_filter", 2, {"uri", "intensity", "lightColor", "darkColor"}},
      {"lut_filter", 3, {"filterId", "lutFileURI", "intensity", "horizontalTileCount", "verticalTileCount"}},
  };
  for (const auto& c : cases) {
    const std::string key = "//velmar.qor/effect/" + c.name;
    const Entity e = create(key);
    ASSERT_TRUE(reg().valid(e)) << key;
    EXPECT_TRUE((reg().allOf<RenderBlockTag, EffectBlockTag>(e))) << key;
    const Json doc = save(e);
    std::vector<std::string> expected{"enabled", "version"};
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
    EXPECT_EQ(keysOf(doc), expected) << key;
    EXPECT_EQ(doc["enabled"], true) << key;
    EXPECT_EQ(doc["version"], c.version) << key;
    // Saved, disabled and loaded into a fresh block, it reads back the same.
    reg().emplace<DisabledTag>(e);
    const Json disabled = save(e);
    const Entity copy = create(key);
    ASSERT_TRUE(load(copy, disabled)) << key;
    EXPECT_TRUE(reg().allOf<DisabledTag>(copy)) << key;
    EXPECT_EQ(save(copy), disabled) << key;
    EXPECT_NE(effectShaderBinding(key), nullptr) << key;
  }
}

TEST_F(EffectBlocksTest, DocumentDetails) {
  const Entity dots = create("//velmar.qor/effect/dot_pattern");
  // The float nearest to 0.3 is written as the double it widens to, 0.30000001192092896; 30 and
  // 0.5 are exact in binary and stay short.
  EXPECT_EQ(save(dots), (qor::types::parseOrderedJson(R"({"enabled":true,"version":2,"dots":30.0,"size":0.5,"blur":0.30000001192092896})")));
  // Integers load as floats; strings do not; version 1 ignores "enabled".
  ASSERT_TRUE(load(dots, qor::types::parseOrderedJson(R"({"version":2,"enabled":true,"dots":12,"size":0.5,"blur":0.3})")));
  EXPECT_EQ(reg().get<DotPattern>(dots).dots, 12.0f);
  EXPECT_FALSE(load(dots, qor::types::parseOrderedJson(R"({"version":2,"enabled":true,"dots":"12","size":0.5,"blur":0.3})")));
  ASSERT_TRUE(load(dots, qor::types::parseOrderedJson(R"({"version":1,"enabled":false,"dots":3,"size":0.5,"blur":0.3})")));
  EXPECT_FALSE(reg().allOf<DisabledTag>(dots));
  // A true "enabled" never enables a disabled effect.
  reg().emplace<DisabledTag>(dots);
  ASSERT_TRUE(load(dots, qor::types::parseOrderedJson(R"({"version":2,"enabled":true,"dots":3,"size":0.5,"blur":0.3})")));
  EXPECT_TRUE(reg().allOf<DisabledTag>(dots));

  const Entity mask = create("//velmar.qor/effect/mask_color");
  const Json maskDoc = save(mask);
  EXPECT_EQ(maskDoc["replaceInsteadMultiply"], qor::types::parseOrderedJson(R"({"version":1,"x":0.0,"y":0.0})"));
  Json replaced = maskDoc;
  replaced["replaceInsteadMultiply"] = qor::types::parseOrderedJson(R"({"version":1,"x":1.0,"y":0.5})");
  ASSERT_TRUE(load(mask, replaced));
  EXPECT_EQ(reg().get<MaskColor>(mask).replaceInsteadMultiply, glm::vec2(1.0f, 0.5f));
  // The vector has a version of its own: the same x and y without it make the load of the whole
  // effect fail.
  replaced["replaceInsteadMultiply"] = qor::types::parseOrderedJson(R"({"x":1.0,"y":0.5})");
  EXPECT_FALSE(load(mask, replaced));

  const Entity pixelize = create("//velmar.qor/effect/pixelize");
  // The document key says count where the member is horizontalPixelSize; 20 is what a new block
  // holds.
  EXPECT_EQ(save(pixelize)["horizontalPixelCount"], 20);

  const Entity hsp = create("//velmar.qor/effect/hsp_selective_adjustments");
  // Runs the type's serializer directly and keeps the raw text, because an effect that writes
  // nothing may yield no text at all or an object without members, and the check accepts both.
  const auto hspText = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) {
    type("//velmar.qor/effect/hsp_selective_adjustments").serialize(services, archive, hsp);
  });
  ASSERT_TRUE(hspText.hasValue());
  EXPECT_TRUE(hspText->empty() || qor::types::parseOrderedJson(*hspText).empty());
  EXPECT_TRUE(type("//velmar.qor/effect/hsp_selective_adjustments").isNoOp(hsp, *scene_));

  const Entity lut = create("//velmar.qor/effect/lut_filter");
  reg().patch<LUTFilter>(lut, [](LUTFilter& p) { p.filterId = "kept"; });
  // This version 2 document has no "filterId", while a save now writes version 3 with it; the
  // older form must still load. The whole number 1 for "intensity" is accepted too.
  ASSERT_TRUE(load(lut, qor::types::parseOrderedJson(R"({"version":2,"enabled":true,"lutFileURI":"a.png","intensity":1,"horizontalTileCount":8,"verticalTileCount":8})")));
  EXPECT_EQ(reg().get<LUTFilter>(lut).lutFileURI, "a.png");
  EXPECT_EQ(reg().get<LUTFilter>(lut).horizontalTileCount, 8);
}

// The effects that read the fill image pixel by pixel at places of their
// own (cells, rings, displaced points, mirrored halves, strips) or blur it
// ask for it without mipmap levels; every other effect leaves the
// sampling as it is.
TEST_F(EffectBlocksTest, EffectsThatReadTheImageElsewhereAskForItWithoutMipmaps) {
  const std::pair<const char*, bool> cases[] = {
      {"adjustments", false},    {"cross_cut", true},       {"lut_filter", false},
      {"duotone_filter", false}, {"hsp_selective_adjustments", false},
      {"pixelize", true},        {"radial_pixel", true},    {"posterize", false},
      {"liquid", true},          {"mirror", true},          {"half_tone", false},
      {"linocut", false},        {"outliner", false},       {"sharpie", false},
      {"shifter", true},         {"tv_glitch", false},      {"dot_pattern", true},
      {"glow", false},           {"vignette", false},       {"tilt_shift", true},
      {"extrude_blur", false},   {"recolor", false},        {"green_screen", false},
      {"mask_color", false},
  };
  for (const auto& [name, nonMipmapped] : cases) {
    const std::string key = std::string("//velmar.qor/effect/") + name;
    const Entity effect = create(key);
    ASSERT_TRUE(reg().valid(effect)) << key;
    EXPECT_EQ(type(key).requiresNonMipmappedSampling(effect, *scene_), nonMipmapped) << key;
  }
}

TEST_F(EffectBlocksTest, BlurDocumentsAndPlans) {
  const Entity block = create("//velmar.qor/graphic");
  const Entity uniform = create("//velmar.qor/blur/uniform");
  EXPECT_TRUE(reg().allOf<BlurBlockTag>(uniform));
  EXPECT_EQ(save(uniform), qor::types::parseOrderedJson(R"({"version":1,"intensity":0.5})"));
  // Blur pairs an on/off flag with the entity of the blur block. blurPlanOf starts from the block,
  // follows that entity and reads the props there, so patching the blur block is enough to change
  // the next plan.
  reg().emplaceOrReplace<Blur>(block, Blur{true, uniform});
  auto plan = blurPlanOf(*scene_, block, {100, 100});
  ASSERT_TRUE(plan.has_value());
  // 14 is what the initial intensity of 0.5 comes to on a 100 x 100 image.
  EXPECT_FLOAT_EQ(plan->sigma, 14.0f);
  reg().patch<UniformBlur>(uniform, [](UniformBlur& p) { p.intensity = 0; });
  // An intensity of zero yields no plan rather than a plan with sigma zero, so a caller can skip
  // the blur altogether.
  EXPECT_FALSE(blurPlanOf(*scene_, block, {100, 100}).has_value());
  reg().emplaceOrReplace<Blur>(block, Blur{false, uniform});
  EXPECT_FALSE(blurPlanOf(*scene_, block, {100, 100}).has_value());

  // The mirrored blur keeps its band sizes through a save; old documents
  // without them keep the current values.
  const Entity mirrored = create("//velmar.qor/blur/mirrored");
  reg().patch<MirroredBlur>(mirrored, [](MirroredBlur& p) {
    p.size = 20;
    p.gradientSize = 10;
  });
  const Json doc = save(mirrored);
  EXPECT_EQ(doc["size"], 20.0);
  EXPECT_EQ(doc["gradientSize"], 10.0);
  const Entity again = create("//velmar.qor/blur/mirrored");
  ASSERT_TRUE(load(again, doc));
  EXPECT_EQ(reg().get<MirroredBlur>(again).gradientSize, 10.0f);
  // The line runs level through the middle, from (0, 0.5) to (1, 0.5), in shares of the image. On
  // 100 x 100 pixels it lies at y = 50, and the shares tested below follow from the distance to
  // it. size and gradientSize stay 20 and 10 from the load before.
  ASSERT_TRUE(load(again, qor::types::parseOrderedJson(R"({"version":1,"blurRadius":30,"x1":0,"y1":0.5,"x2":1,"y2":0.5})")));
  EXPECT_EQ(reg().get<MirroredBlur>(again).size, 20.0f);

  // Shares of the masked blurs: (x, y) in pixels of a 100 x 100 image.
  reg().emplaceOrReplace<Blur>(block, Blur{true, again});
  plan = blurPlanOf(*scene_, block, {100, 100});
  ASSERT_TRUE(plan.has_value());
  EXPECT_FLOAT_EQ(plan->blurredShare({50, 50}), 0.0f);   // on the line
  EXPECT_FLOAT_EQ(plan->blurredShare({50, 65}), 0.5f);   // 15 from it: 10 band half + 5 of 10
  // 45 from the line lies beyond the 10 of the half band and the 10 of the gradient, so the share
  // is held at 1.
  EXPECT_FLOAT_EQ(plan->blurredShare({50, 95}), 1.0f);
  const Entity linear = create("//velmar.qor/blur/linear");
  reg().emplaceOrReplace<Blur>(block, Blur{true, linear});
  plan = blurPlanOf(*scene_, block, {100, 100});
  // With the line a new linear blur has, a point a quarter of the way across the 100 pixels gets a
  // quarter of the blur.
  EXPECT_FLOAT_EQ(plan->blurredShare({25, 10}), 0.25f);
  const Entity radial = create("//velmar.qor/blur/radial");
  reg().emplaceOrReplace<Blur>(block, Blur{true, radial});
  // The sharp radius of 75 and the ring of 50 reach 125 from the centre, more than a 100 x 100
  // image could show; hence the larger image, centred on (200, 200).
  plan = blurPlanOf(*scene_, block, {400, 400});
  EXPECT_FLOAT_EQ(plan->blurredShare({200, 200}), 0.0f);
  // 100 from the centre is 25 past the radius, and 25 of 50 is 0.5.
  EXPECT_FLOAT_EQ(plan->blurredShare({200 + 100, 200}), 0.5f);  // radius 75, ring 50
  // A zero-length line gives no filter.
  reg().patch<LinearBlur>(linear, [](LinearBlur& p) { p.x2 = p.x1; p.y2 = p.y1; });
  // The block still refers to the radial blur, so the linear one has to be put back first. With
  // both ends at one point there is no direction along which the blur could grow.
  reg().emplaceOrReplace<Blur>(block, Blur{true, linear});
  EXPECT_FALSE(blurPlanOf(*scene_, block, {100, 100}).has_value());
}

TEST_F(EffectBlocksTest, TheStackRunsEnabledEffectsInOrder) {
  const Entity block = create("//velmar.qor/graphic");
  const Entity adjust = create("//velmar.qor/effect/adjustments");
  reg().patch<Adjustments>(adjust, [](Adjustments& a) { a.brightness = 0.2f; });
  const Entity posterize = create("//velmar.qor/effect/posterize");
  // The vector's order is the running order, and the expected value tells the two orders apart:
  // posterizing first would turn 0.2 into round(0.4) / 2 = 0, and the brightness would then give
  // 0.2 instead of 0.5.
  reg().emplaceOrReplace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{{adjust, posterize}});
  gfx::EffectImage image(4, 4);
  for (auto& p : image.pixels) p = gfx::Color4f{0.2f, 0.2f, 0.2f, 1};
  // 0.2 + 0.2 = 0.4, then three levels: round(0.8) / 2 = 0.5.
  gfx::EffectImage out = applyEffectStack(services, block, image);
  EXPECT_NEAR(out.at(1, 1).r, 0.5f, 1e-5f);
  // Disabled: only the brightness.
  reg().emplace<DisabledTag>(posterize);
  out = applyEffectStack(services, block, image);
  EXPECT_NEAR(out.at(1, 1).r, 0.4f, 1e-5f);
  // A LUT without its table passes the image through.
  const Entity lut = create("//velmar.qor/effect/lut_filter");
  reg().emplaceOrReplace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{{lut}});
  // No lookup for tables is passed, so the filter has nothing to map colours with and must hand
  // the pixels on unchanged, which is why they are compared without a tolerance.
  out = applyEffectStack(services, block, image);
  EXPECT_EQ(out.pixels, image.pixels);
  // Pixels in, pixels out, through the blur as well.
  reg().emplaceOrReplace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{{adjust}});
  auto bitmap = gfx::Bitmap::allocate(gfx::ImageInfo::makeN32Premul(3, 3));
  ASSERT_TRUE(bitmap.has_value());
  bitmap->pixmap().erase({0.2f, 0.2f, 0.2f, 1});
  const auto result = applyBlockEffects(services, block, bitmap->pixmap());
  ASSERT_TRUE(result.has_value());
  // The bitmap holds 8 bits per channel, so the result may be off by one step of 1/255, where the
  // float image above was checked to 1e-5. 0.2 is stored as 51 and 0.4 as 102.
  EXPECT_NEAR(result->pixmap().getColor(1, 1).r, 0.4f, 1.0f / 255.0f);
}

// The raster of a fill worked on as the drawing does (a blur alone in
// place, a band of rows at a time) gives the bytes of the picture worked
// out whole and made a raster again, on seeded random rasters, parts of
// pictures and blurs of every kind, with an effect before the blur or not;
// and the drawing's count of its memory holds what it takes.
TEST_F(EffectBlocksTest, ARasterWorkedOnInPlaceGetsTheBytesOfThePictureWorkedOutWhole) {
  const char* kinds[] = {"//velmar.qor/blur/uniform", "//velmar.qor/blur/linear", "//velmar.qor/blur/mirrored",
                         "//velmar.qor/blur/radial"};
  const Entity block = create("//velmar.qor/graphic");
  const Entity adjust = create("//velmar.qor/effect/adjustments");
  reg().patch<Adjustments>(adjust, [](Adjustments& a) {
    a.brightness = 0.1f;
    a.sharpness = 0.5f;
  });
  // Seeds 1 to 24 go twice through the 12 combinations of seed % 4 and seed % 3: each kind of blur
  // comes up six times, two of them with the adjustment before it. Seeding the generator anew in
  // each round lets a failing seed be run by itself.
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    std::mt19937 random(seed);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const Entity blur = create(kinds[seed % 4]);
    reg().emplaceOrReplace<Blur>(block, Blur{true, blur});
    // Replaced in every round, also with an empty list, so the adjustment of an earlier seed does
    // not carry over.
    reg().emplaceOrReplace<DesignBlockEffectsStack>(
        block, DesignBlockEffectsStack{seed % 3 == 0 ? std::vector<Entity>{adjust} : std::vector<Entity>{}});
    const glm::ivec2 extent{between(8, 90), between(8, 90)};
    // The left and top edges lie in the first half and the right and bottom ones past it, so the
    // window is at least one pixel each way and stays inside the extent. For an extent of 8 the
    // left edge is 0 to 4 and the right 5 to 8. Braced initialisers are evaluated left to right,
    // which keeps the order of the draws fixed.
    const gfx::FilterRect window{between(0, extent.x / 2), between(0, extent.y / 2), between(extent.x / 2 + 1, extent.x),
                                 between(extent.y / 2 + 1, extent.y)};
    auto pixels = gfx::Bitmap::allocate(gfx::ImageInfo::makeN32Premul(window.width(), window.height()));
    ASSERT_TRUE(pixels.has_value());
    for (std::size_t i = 0; i < pixels->byteSize(); i += 4) {
      // One pixel in four, on average, is fully transparent. The colour channels are then drawn up
      // to alpha, because a premultiplied colour may not exceed it; an alpha of 0 thus forces the
      // colours to 0 as well.
      const int a = between(0, 3) == 0 ? 0 : between(1, 255);
      for (int c = 0; c < 3; ++c) pixels->data()[i + std::size_t(c)] = std::uint8_t(between(0, a));
      pixels->data()[i + 3] = std::uint8_t(a);
    }
    const BlockEffectRun run(services, block, extent);
    // The picture is taken from the raster before applyToPixels, further down, takes the bitmap
    // over by move; afterwards pixels may not be read.
    gfx::EffectImage part = gfx::EffectImage::fromPixmap(pixels->pixmap());
    // Says where the window lies in the whole picture, so that the blur is placed by the picture
    // and not by the window. applyToPixels is given the same origin and knows the extent from the
    // run.
    part.origin = {window.x0, window.y0};
    part.extent = extent;
    const std::optional<gfx::Bitmap> whole = run.apply(part).toBitmap();
    ASSERT_TRUE(whole.has_value());
    const std::optional<gfx::Bitmap> worked = run.applyToPixels(std::move(*pixels), part.origin);
    ASSERT_TRUE(worked.has_value());
    // An ASSERT, since std::equal below takes its length from whole and would read past the end of
    // a shorter worked.
    ASSERT_EQ(worked->byteSize(), whole->byteSize());
    EXPECT_TRUE(std::equal(whole->data(), whole->data() + whole->byteSize(), worked->data())) << "seed " << seed;
  }
  // A blur alone takes rows beside the raster; an effect a picture and its
  // copy, four times the raster each.
  reg().emplaceOrReplace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{});
  reg().emplaceOrReplace<Blur>(block, Blur{true, create("//velmar.qor/blur/uniform")});
  const gfx::FilterRect page{0, 0, 8192, 8192};
  // 8192 x 8192 pixels of 4 bytes are 2^28 bytes. Sixteen times that, the bound used for the
  // effect below, is 2^32 and needs the 64-bit type.
  const std::uint64_t raster = std::uint64_t(8192) * 8192 * 4;
  const std::uint64_t blurred = BlockEffectRun(services, block, {8192, 8192}).memoryFor(page);
  EXPECT_GT(blurred, raster);
  EXPECT_LT(blurred, raster + raster / 2);
  reg().emplaceOrReplace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{{adjust}});
  EXPECT_GE(BlockEffectRun(services, block, {8192, 8192}).memoryFor(page), 4 * 4 * raster);
}

TEST_F(EffectBlocksTest, EffectsRecordTheirShadersState) {
  const Entity block = create("//velmar.qor/graphic");
  const Entity adjust = create("//velmar.qor/effect/adjustments");
  reg().patch<Adjustments>(adjust, [](Adjustments& a) { a.brightness = 0.2f; });
  reg().emplaceOrReplace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{{adjust}});
  gfx::EffectImage image(2, 2);
  for (auto& p : image.pixels) p = gfx::Color4f{0.2f, 0.2f, 0.2f, 1};
  using Answer = std::optional<std::shared_ptr<const gfx::RuntimeEffect>>;
  std::vector<std::string> asked;
  // Three answers are possible: an empty optional while the shader loads, an optional holding a
  // null pointer when it failed to compile, and one holding a shader when it is ready. The lookup
  // below captures answer by reference, so assigning it changes what the next run is told.
  Answer answer;  // still loading
  const EffectShaderLookup library = [&](const std::string& key) {
    asked.push_back(key);
    return answer;
  };

  // Loading: the image passes through; the effect waits on the shader.
  gfx::EffectImage out = applyEffectStack(services, block, image, {}, library);
  EXPECT_EQ(out.pixels, image.pixels);
  EXPECT_EQ(asked, std::vector<std::string>{"//velmar.dravik/shader/adjustments"});
  EXPECT_TRUE(reg().allOf<PendingState>(adjust));
  ASSERT_TRUE(reg().allOf<WaitingOnResource>(adjust));
  EXPECT_EQ(reg().get<WaitingOnResource>(adjust).uri, "//velmar.dravik/shader/adjustments");

  // A failed compile: still passed through, the effect in error.
  answer = std::shared_ptr<const gfx::RuntimeEffect>();
  out = applyEffectStack(services, block, image, {}, library);
  EXPECT_EQ(out.pixels, image.pixels);
  // The failure ends the wait: the pending mark of the earlier run is taken off as the error goes
  // on.
  EXPECT_FALSE(reg().allOf<PendingState>(adjust));
  ASSERT_TRUE(reg().allOf<ErrorState>(adjust));
  EXPECT_EQ(reg().get<ErrorState>(adjust).type, BlockErrorType::SHADER_COMPILATION_FAILED);

  // Ready: the effect runs and its shader error is gone.
  answer = gfx::builtInEffect("adjustments");
  out = applyEffectStack(services, block, image, {}, library);
  EXPECT_NEAR(out.at(1, 1).r, 0.4f, 1e-5f);
  EXPECT_FALSE(reg().allOf<ErrorState>(adjust));
  EXPECT_FALSE(reg().allOf<PendingState>(adjust));

  // Another kind of error stays; disabled effects ask for nothing.
  reg().emplace<ErrorState>(adjust, ErrorState{BlockErrorType::IMAGE_DECODING_UNSUPPORTED, {}});
  applyEffectStack(services, block, image, {}, library);
  EXPECT_TRUE(reg().allOf<ErrorState>(adjust));
  reg().emplace<DisabledTag>(adjust);
  // The earlier runs have filled the list; it is emptied so that what it holds afterwards comes
  // from the run with the effect disabled.
  asked.clear();
  applyEffectStack(services, block, image, {}, library);
  EXPECT_TRUE(asked.empty());
}

TEST_F(EffectBlocksTest, ALutReportsAndRewritesItsTableUri) {
  const Entity lut = create("//velmar.qor/effect/lut_filter");
  reg().patch<LUTFilter>(lut, [](LUTFilter& p) { p.lutFileURI = "https://x/table.png"; });
  int updates = 0;
  // Connected after the URI was set, so that patch is not counted.
  [[maybe_unused]] auto connection = reg().onUpdate<LUTFilter>().connectCallable([&](ecs::Registry&, ecs::Entity) { ++updates; });
  std::vector<std::string> read;
  // iterateResources takes a reader and a rewriter, and either may be left empty. With the reader
  // alone the props are not patched and no update goes out; the rewriter gets the URI by reference
  // and may change it in place.
  type("//velmar.qor/effect/lut_filter").iterateResources(*scene_, lut, [&](const std::string& uri) { read.push_back(uri); }, {});
  EXPECT_EQ(read, std::vector<std::string>{"https://x/table.png"});
  EXPECT_EQ(updates, 0) << "reading changes nothing";
  type("//velmar.qor/effect/lut_filter").iterateResources(*scene_, lut, {}, [](std::string& uri) { uri = "buffer://7"; });
  EXPECT_EQ(reg().get<LUTFilter>(lut).lutFileURI, "buffer://7");
  EXPECT_EQ(updates, 1);
  // A rewrite that keeps the URI still tells the props changed.
  type("//velmar.qor/effect/lut_filter").iterateResources(*scene_, lut, {}, [](std::string&) {});
  EXPECT_EQ(reg().get<LUTFilter>(lut).lutFileURI, "buffer://7");
  EXPECT_EQ(updates, 2);
  // Other effects name no resources.
  const Entity duotone = create("//velmar.qor/effect/duotone_filter");
  reg().patch<DuoToneFilter>(duotone, [](DuoToneFilter& p) { p.legacyAssetReference = "preset"; });
  read.clear();
  type("//velmar.qor/effect/duotone_filter").iterateResources(*scene_, duotone, [&](const std::string& uri) { read.push_back(uri); }, {});
  // A filled legacyAssetReference does not count as a resource.
  EXPECT_TRUE(read.empty());
}

// A LUT filter records its table's load state on every draw once its shader
// did not fail, also while the shader loads; it filters only with both.
TEST_F(EffectBlocksTest, ALutRecordsItsTablesLoadState) {
  using Answer = std::optional<std::shared_ptr<const gfx::RuntimeEffect>>;
  const auto status = [](resource::ResourceState state, resource::ResourceError error = resource::ResourceError::Unknown) {
    resource::Resource r;
    r.state = state;
    r.error = error;
    return r;
  };
  // One tile, 2 x 2, that maps every colour to white.
  gfx::EffectImage white(2, 2);
  for (auto& p : white.pixels) p = {1, 1, 1, 1};
  struct Case {
    const char* what;
    Answer shader;
    resource::Resource table;
    // Whether the lookup hands over pixels. It is separate from the table's state, as a ready
    // resource may come without them.
    bool hasPixels;
    bool asked;           // whether the table is asked for
    bool pending;         // PendingState afterwards
    const char* waitingOn;  // WaitingOnResource afterwards, or null
    std::optional<BlockErrorType> error;
    bool filtered;
  };
  const Answer ready = gfx::builtInEffect("lut_filter");
  const Answer failed = std::shared_ptr<const gfx::RuntimeEffect>();
  const Answer loading;
  using S = resource::ResourceState;
  // The table's state is recorded after the shader's, so with both loading WaitingOnResource ends
  // up naming the table. A failed shader ends the work before the table is asked for, and the
  // table's pending state then leaves no mark.
  const Case cases[] = {
      {"both ready", ready, status(S::Ready), true, true, false, nullptr, std::nullopt, true},
      {"table loading", ready, status(S::Pending), false, true, true, "https://x/t.png", std::nullopt, false},
      {"table failed", ready, status(S::Failed, resource::ResourceError::FetchFailed), false, true, false, nullptr,
       BlockErrorType::FILE_FETCH_FAILED, false},
      {"table not a raster picture", ready, status(S::Ready), false, true, false, nullptr, std::nullopt, false},
      // The table's error replaces the shader's pending mark; the effect
      // still waits on the shader source.
      {"shader loading, table failed", loading, status(S::Failed, resource::ResourceError::ImageDecodingFailed), false,
       true, false, "//velmar.dravik/shader/lut_filter", BlockErrorType::IMAGE_DECODING_UNSUPPORTED, false},
      {"shader loading, table loading", loading, status(S::Pending), false, true, true, "https://x/t.png", std::nullopt,
       false},
      {"shader failed", failed, status(S::Pending), false, false, false, nullptr,
       BlockErrorType::SHADER_COMPILATION_FAILED, false},
  };
  for (const Case& c : cases) {
    const Entity block = create("//velmar.qor/graphic");
    const Entity lut = create("//velmar.qor/effect/lut_filter");
    reg().patch<LUTFilter>(lut, [](LUTFilter& p) {
      p.lutFileURI = "https://x/t.png";
      p.horizontalTileCount = 1;
      p.verticalTileCount = 1;
    });
    reg().emplaceOrReplace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{{lut}});
    gfx::EffectImage image(2, 2);
    for (auto& p : image.pixels) p = {0.2f, 0.2f, 0.2f, 1};
    std::vector<std::string> asked;
    const EffectImageLookup tables = [&](const std::string& uri) {
      asked.push_back(uri);
      return EffectImageLoad{c.table, c.hasPixels ? &white : nullptr};
    };
    const gfx::EffectImage out =
        applyEffectStack(services, block, image, tables, [&](const std::string&) { return c.shader; });
    EXPECT_EQ(asked, c.asked ? std::vector<std::string>{"https://x/t.png"} : std::vector<std::string>{}) << c.what;
    EXPECT_EQ(reg().allOf<PendingState>(lut), c.pending) << c.what;
    if (c.waitingOn != nullptr) {
      ASSERT_TRUE(reg().allOf<WaitingOnResource>(lut)) << c.what;
      EXPECT_EQ(reg().get<WaitingOnResource>(lut).uri, c.waitingOn) << c.what;
    }
    EXPECT_EQ(reg().allOf<ErrorState>(lut), c.error.has_value()) << c.what;
    // The check above is an EXPECT and lets the test go on, so the component is looked for again
    // before it is read.
    if (c.error && reg().allOf<ErrorState>(lut)) {
      EXPECT_EQ(reg().get<ErrorState>(lut).type, *c.error) << c.what;
    }
    // Any colour becomes 1 through the white table, so 1 shows that the filter ran and the
    // unchanged 0.2 that it did not.
    EXPECT_NEAR(out.at(1, 1).r, c.filtered ? 1.0f : 0.2f, 1e-5f) << c.what;
  }
  // A table that becomes ready clears its error; the shader's error stays.
  const Entity block = create("//velmar.qor/graphic");
  const Entity lut = create("//velmar.qor/effect/lut_filter");
  reg().emplaceOrReplace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{{lut}});
  gfx::EffectImage image(1, 1);
  image.at(0, 0) = {0.5f, 0.5f, 0.5f, 1};
  resource::Resource table = status(S::Failed, resource::ResourceError::FetchFailed);
  // Captures table by reference: the assignment between the two runs changes what the second one
  // sees. No pixels are handed over in either run, so the error is cleared by the table's state
  // alone.
  const EffectImageLookup tables = [&](const std::string&) { return EffectImageLoad{table, nullptr}; };
  applyEffectStack(services, block, image, tables, [&](const std::string&) { return ready; });
  ASSERT_TRUE(reg().allOf<ErrorState>(lut));
  table = status(S::Ready);
  applyEffectStack(services, block, image, tables, [&](const std::string&) { return ready; });
  EXPECT_FALSE(reg().allOf<ErrorState>(lut));
}

// Edits the props of type P of an entity.
template <typename P, typename F>
std::function<void(ecs::Registry&, Entity)> editEffectProps(F change) {
  // The caller names P and the compiler deduces F, so a generic lambda taking auto& works: patch
  // calls it with the P of the entity. change is captured by value, which lets the result be
  // stored in a table of cases and run after the lambda it was made from is gone.
  return [change](ecs::Registry& registry, Entity e) { registry.patch<P>(e, change); };
}

TEST_F(EffectBlocksTest, ParameterEffectsHandTheirPropsToTheirShaders) {
  // Props set to distinct values; the uniforms each effect writes for an
  // image of 7 x 5, each declared by its shader with that many floats. Any
  // other uniform the shader declares stays zero (so effects without
  // "imageSize" pass none).
  using Uniforms = std::vector<std::pair<std::string, std::vector<float>>>;
  struct Case {
    std::string name;
    std::function<void(ecs::Registry&, Entity)> set;
    Uniforms uniforms;
  };
  // Must match the image size that writtenUniforms hands to the bindings.
  const std::vector<float> size{7.0f, 5.0f};
  // The values are passed on as they are: the negative pixel size arrives as -3, unclamped, and
  // whole numbers such as the mirror's side become floats. Values within an effect differ from
  // each other, so two uniforms written in swapped places would be caught.
  const Case cases[] = {
      {"pixelize", editEffectProps<Pixelize>([](auto& p) { p.horizontalPixelSize = 12, p.verticalPixelSize = -3; }),
       {{"imageSize", size}, {"pixelCount", {12.0f, -3.0f}}}},
      {"radial_pixel", editEffectProps<RadialPixel>([](auto& p) { p.radius = 0.2f, p.segments = 0.03f; }),
       {{"imageSize", size}, {"radius", {0.2f}}, {"segments", {0.03f}}}},
      {"posterize", editEffectProps<Posterize>([](auto& p) { p.levels = 5.0f; }), {{"levels", {5.0f}}}},
      {"half_tone", editEffectProps<HalfTone>([](auto& p) { p.angle = 0.7f, p.scale = 0.9f; }),
       {{"angle", {0.7f}}, {"scale", {0.9f}}}},
      {"linocut", editEffectProps<Linocut>([](auto& p) { p.scale = 0.25f; }), {{"imageSize", size}, {"scale", {0.25f}}}},
      {"liquid", editEffectProps<Liquid>([](auto& p) { p.amount = 0.1f, p.scale = 0.2f, p.speed = 0.3f, p.time = 0.4f; }),
       {{"imageSize", size}, {"amount", {0.1f}}, {"scale", {0.2f}}, {"speed", {0.3f}}, {"time", {0.4f}}}},
      {"mirror", editEffectProps<Mirror>([](auto& p) { p.side = 3; }), {{"imageSize", size}, {"side", {3.0f}}}},
      {"outliner", editEffectProps<Outliner>([](auto& p) { p.amount = 0.1f, p.passthrough = 0.9f; }),
       {{"imageSize", size}, {"amount", {0.1f}}, {"passthrough", {0.9f}}}},
      {"shifter", editEffectProps<Shifter>([](auto& p) { p.amount = 0.1f, p.angle = 0.9f; }),
       {{"imageSize", size}, {"amount", {0.1f}}, {"angle", {0.9f}}}},
      {"tv_glitch",
       editEffectProps<TvGlitch>([](auto& p) { p.distortion = 1, p.distortion2 = 2, p.speed = 3, p.rollSpeed = 4, p.time = 5; }),
       {{"imageSize", size}, {"distortion", {1.0f}}, {"distortion2", {2.0f}}, {"speed", {3.0f}}, {"rollSpeed", {4.0f}},
        {"time", {5.0f}}}},
      {"dot_pattern", editEffectProps<DotPattern>([](auto& p) { p.dots = 12, p.size = 0.2f, p.blur = 0.7f; }),
       {{"imageSize", size}, {"dots", {12.0f}}, {"size", {0.2f}}, {"blur", {0.7f}}}},
      {"glow", editEffectProps<Glow>([](auto& p) { p.size = 6, p.amount = 0.2f, p.darkness = 0.7f; }),
       {{"size", {6.0f}}, {"amount", {0.2f}}, {"darkness", {0.7f}}}},
      {"vignette", editEffectProps<Vignette>([](auto& p) { p.offset = 0.2f, p.darkness = 0.7f; }),
       {{"imageSize", size}, {"offset", {0.2f}}, {"darkness", {0.7f}}}},
      {"tilt_shift", editEffectProps<TiltShift>([](auto& p) { p.amount = 0.02f, p.position = 0.6f; }),
       {{"imageSize", size}, {"amount", {0.02f}}, {"position", {0.6f}}}},
      {"extrude_blur", editEffectProps<ExtrudeBlur>([](auto& p) { p.amount = 0.3f, p.time = 0.8f; }),
       {{"imageSize", size}, {"amount", {0.3f}}, {"time", {0.8f}}}},
  };
  for (const Case& c : cases) {
    const std::string key = "//velmar.qor/effect/" + c.name;
    const WrittenUniforms written = writtenUniforms(key, c.set, {});
    ASSERT_NE(written.shader, nullptr) << key;
    for (const auto& [name, values] : c.uniforms) {
      const gfx::RuntimeUniform* declared = written.shader->findUniform(name);
      ASSERT_NE(declared, nullptr) << key << " " << name;
      ASSERT_EQ(declared->count, values.size()) << key << " " << name;
      EXPECT_EQ(written.of(*declared), values) << key << " " << name;
    }
    for (const gfx::RuntimeUniform& declared : written.shader->uniforms()) {
      const bool listed = std::any_of(c.uniforms.begin(), c.uniforms.end(),
                                      [&](const auto& u) { return u.first == declared.name; });
      if (listed) continue;
      // A uniform that nobody set stays at zero in the builder, so another value means that the
      // binding writes something the case does not list.
      EXPECT_EQ(written.of(declared), std::vector<float>(declared.count, 0.0f)) << key << " writes " << declared.name;
    }
  }
}

// Recolor and green screen resolve their colours to sRGB (CMYK converted,
// CMYK and spot colours lightened by a tint below 1); duotone hands over
// the stored components, a spot colour as its RGB approximation or else
// its CMYK one; mask colours take a spot colour's RGB approximation. An
// unknown spot colour is magenta everywhere.
TEST_F(EffectBlocksTest, ColourEffectsResolveTheirColoursForTheirShaders) {
  // "Ink" has an RGB approximation, "Process" only a CMYK one, "Unknown"
  // none.
  const EffectSpotColorLookup spots = [](const std::string& name) -> std::optional<types::SpotColorLook> {
    // The two looks of "Ink" are far apart: its CMYK values are full ink, which is black, so a
    // colour taken from the wrong one cannot pass for 0.1, 0.2, 0.3.
    if (name == "Ink") return types::SpotColorLook{types::RGBColor{0.1f, 0.2f, 0.3f}, types::CMYKColor{1, 1, 1, 1}};
    if (name == "Process") return types::SpotColorLook{std::nullopt, types::CMYKColor{0.1f, 0.2f, 0.3f, 0.4f}};
    return std::nullopt;
  };
  const auto spot = [](const char* name, float tint) {
    types::Color c;
    c.colorSpace = types::ColorSpace::SpotColor;
    c.spotColorName = name;
    c.tint = tint;
    return c;
  };
  const auto cmyk = [](float c, float m, float y, float k, float tint) {
    return types::Color{types::ColorSpace::CMYK, {c, m, y, k}, {}, tint, {}};
  };
  types::Color translucent = types::makeSRGBColor(0.2f, 0.4f, 0.6f, 0.5f);
  // An sRGB colour with a tint, to show that the tint is ignored: lightened by it, the red of 0.2
  // would come out as 0.84.
  translucent.tint = 0.2f;
  struct Case {
    const char* what;
    const char* name;
    std::function<void(ecs::Registry&, Entity)> set;
    const char* uniform;
    EffectSpotColorLookup lookup;
    std::vector<float> expected;
  };
  const std::vector<float> magenta{1.0f, 0.0f, 1.0f, 1.0f};
  // CMYK turns into RGB as (1 - ink) * (1 - black): 0.5, 0, 1 with black 0.5 gives 0.25, 0.5, 0. A
  // tint t then moves a channel towards white as 1 - (1 - v) * t: "Ink" at 0.5 has 1 - 0.9 * 0.5 =
  // 0.55 for red. "Process" at half tint takes both steps: 0.9 * 0.6 = 0.54, then 1 - 0.46 * 0.5 =
  // 0.77. The setters capture the helpers above by reference and run within their lifetime.
  const Case cases[] = {
      {"defaults", "recolor", [](ecs::Registry&, Entity) {}, "fromRgb", spots, {1, 1, 1}},
      {"defaults", "recolor", [](ecs::Registry&, Entity) {}, "toRgba", spots, {0, 0, 1, 1}},
      {"no ink is white", "recolor", editEffectProps<Recolor>([&](auto& p) { p.fromColor = cmyk(0, 0, 0, 0, 1); }),
       "fromRgb", spots, {1, 1, 1}},
      {"CMYK at half tint", "recolor", editEffectProps<Recolor>([&](auto& p) { p.fromColor = cmyk(0, 1, 1, 0, 0.5f); }),
       "fromRgb", spots, {1, 0.5f, 0.5f}},
      {"CMYK with black", "recolor", editEffectProps<Recolor>([&](auto& p) { p.toColor = cmyk(0.5f, 0, 1, 0.5f, 1); }),
       "toRgba", spots, {0.25f, 0.5f, 0, 1}},
      {"sRGB keeps its alpha and ignores its tint", "recolor",
       editEffectProps<Recolor>([&](auto& p) { p.toColor = translucent; }), "toRgba", spots, {0.2f, 0.4f, 0.6f, 0.5f}},
      {"spot by its RGB approximation", "recolor", editEffectProps<Recolor>([&](auto& p) { p.toColor = spot("Ink", 1); }),
       "toRgba", spots, {0.1f, 0.2f, 0.3f, 1}},
      {"spot lightened by its tint", "recolor",
       editEffectProps<Recolor>([&](auto& p) { p.toColor = spot("Ink", 0.5f); }), "toRgba", spots,
       {0.55f, 0.6f, 0.65f, 1}},
      {"spot by its CMYK approximation", "recolor",
       editEffectProps<Recolor>([&](auto& p) { p.fromColor = spot("Process", 1); }), "fromRgb", spots,
       {0.54f, 0.48f, 0.42f}},
      {"unknown spot", "recolor", editEffectProps<Recolor>([&](auto& p) { p.toColor = spot("Unknown", 1); }), "toRgba",
       spots, magenta},
      {"spot without a registry", "recolor", editEffectProps<Recolor>([&](auto& p) { p.toColor = spot("Ink", 1); }),
       "toRgba", {}, magenta},
      {"green key from CMYK", "green_screen",
       editEffectProps<GreenScreen>([&](auto& p) { p.fromColor = cmyk(1, 0, 1, 0, 1); }), "fromRgb", spots, {0, 1, 0}},
      {"green key at half tint", "green_screen",
       editEffectProps<GreenScreen>([&](auto& p) { p.fromColor = cmyk(1, 0, 1, 0, 0.5f); }), "fromRgb", spots,
       {0.5f, 1, 0.5f}},
      {"key spot by its CMYK approximation", "green_screen",
       editEffectProps<GreenScreen>([&](auto& p) { p.fromColor = spot("Process", 0.5f); }), "fromRgb", spots,
       {0.77f, 0.74f, 0.71f}},
      {"key keeps rgb of a transparent colour", "green_screen",
       editEffectProps<GreenScreen>([&](auto& p) { p.fromColor = types::makeSRGBColor(0.3f, 0.6f, 0.9f, 0); }),
       "fromRgb", spots, {0.3f, 0.6f, 0.9f}},
      {"duotone CMYK as stored", "duotone_filter",
       editEffectProps<DuoToneFilter>([&](auto& p) { p.lightColor = cmyk(0.1f, 0.2f, 0.3f, 0.4f, 0.5f); }), "lightColor",
       spots, {0.1f, 0.2f, 0.3f, 0.4f}},
      {"duotone spot by its RGB approximation, whatever its tint", "duotone_filter",
       editEffectProps<DuoToneFilter>([&](auto& p) { p.darkColor = spot("Ink", 0.5f); }), "darkColor", spots,
       {0.1f, 0.2f, 0.3f, 1}},
      {"duotone spot by its CMYK components", "duotone_filter",
       editEffectProps<DuoToneFilter>([&](auto& p) { p.darkColor = spot("Process", 1); }), "darkColor", spots,
       {0.1f, 0.2f, 0.3f, 0.4f}},
      {"duotone unknown spot", "duotone_filter",
       editEffectProps<DuoToneFilter>([&](auto& p) { p.lightColor = spot("Unknown", 1); }), "lightColor", spots, magenta},
      {"mask spot by its RGB approximation", "mask_color",
       editEffectProps<MaskColor>([&](auto& p) { p.maskColor = spot("Ink", 0.5f); }), "maskColor", spots,
       {0.1f, 0.2f, 0.3f, 1}},
      {"mask multiplier spot", "mask_color",
       editEffectProps<MaskColor>([&](auto& p) { p.notMaskMultiplier = spot("Ink", 1); }), "notMaskMultiplier", spots,
       {0.1f, 0.2f, 0.3f, 1}},
      {"mask unknown spot", "mask_color", editEffectProps<MaskColor>([&](auto& p) { p.maskColor = spot("Unknown", 1); }),
       "maskColor", spots, magenta},
      {"mask spot without a registry", "mask_color",
       editEffectProps<MaskColor>([&](auto& p) { p.maskColor = spot("Ink", 1); }), "maskColor", {}, magenta},
  };
  for (const Case& c : cases) {
    const std::string key = std::string("//velmar.qor/effect/") + c.name;
    const WrittenUniforms written = writtenUniforms(key, c.set, c.lookup);
    ASSERT_NE(written.shader, nullptr) << key;
    const gfx::RuntimeUniform* declared = written.shader->findUniform(c.uniform);
    ASSERT_NE(declared, nullptr) << key << " " << c.uniform;
    ASSERT_EQ(declared->count, c.expected.size()) << key << " " << c.uniform;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      // A tolerance is needed here, as many of the expected values come out of float arithmetic.
      EXPECT_NEAR(written.values[declared->offset + i], c.expected[i], 1e-6f) << c.what << ": " << c.uniform << "[" << i << "]";
    }
  }
  // Only the shader sees the resolved colours: the effect keeps its own.
  const Entity recolor = create("//velmar.qor/effect/recolor");
  reg().patch<Recolor>(recolor, [&](auto& p) { p.toColor = spot("Ink", 0.5f); });
  gfx::RuntimeShaderBuilder builder(gfx::builtInEffect("recolor"));
  // The binding is used without a null test: the loop above has already had it looked up for
  // recolor and would have stopped the test.
  effectShaderBinding("//velmar.qor/effect/recolor")->uniforms(*scene_, recolor, {7.0f, 5.0f}, builder, spots);
  EXPECT_EQ(reg().get<Recolor>(recolor).toColor, spot("Ink", 0.5f));
}

// The masked blurs' forms: keys in document order, every member through a
// save and a load, and a document missing a key refused with the block's
// values left as they were.
TEST_F(EffectBlocksTest, MaskedBlurFormsKeepEveryMemberAndRefuseAMissingKey) {
  struct Case {
    const char* key;
    // In document order. Index 5 has to be the last coordinate of each form, because the loop
    // erases that key.
    std::vector<std::string> keys;
    // Gives every member a value unlike the others', so a member lost or swapped on the way shows
    // up in same.
    std::function<void(Entity)> change;
    std::function<bool(Entity, Entity)> same;
  };
  const Case cases[] = {
      {"//velmar.qor/blur/linear",
       {"version", "blurRadius", "x1", "y1", "x2", "y2"},
       [&](Entity e) {
         reg().patch<LinearBlur>(e, [](LinearBlur& p) {
           p.blurRadius = 3;
           p.x1 = 0.1f;
           p.y1 = 0.2f;
           p.x2 = 0.3f;
           p.y2 = 0.4f;
         });
       },
       [&](Entity a, Entity b) { return reg().get<LinearBlur>(a) == reg().get<LinearBlur>(b); }},
      {"//velmar.qor/blur/mirrored",
       {"version", "blurRadius", "x1", "y1", "x2", "y2", "size", "gradientSize"},
       [&](Entity e) {
         reg().patch<MirroredBlur>(e, [](MirroredBlur& p) {
           p.blurRadius = 3;
           p.gradientSize = 4;
           p.size = 5;
           p.x1 = 0.1f;
           p.y1 = 0.2f;
           p.x2 = 0.3f;
           p.y2 = 0.4f;
         });
       },
       [&](Entity a, Entity b) { return reg().get<MirroredBlur>(a) == reg().get<MirroredBlur>(b); }},
      {"//velmar.qor/blur/radial",
       {"version", "blurRadius", "gradientRadius", "radius", "x", "y"},
       [&](Entity e) {
         reg().patch<RadialBlur>(e, [](RadialBlur& p) {
           p.blurRadius = 3;
           p.gradientRadius = 4;
           p.radius = 5;
           p.x = 0.1f;
           p.y = 0.2f;
         });
       },
       [&](Entity a, Entity b) { return reg().get<RadialBlur>(a) == reg().get<RadialBlur>(b); }},
  };
  for (const Case& c : cases) {
    const Entity written = create(c.key);
    c.change(written);
    const Json doc = save(written);
    EXPECT_EQ(keysOf(doc), c.keys) << c.key;
    const Entity read = create(c.key);
    ASSERT_TRUE(load(read, doc)) << c.key;
    // read started with its initial values, so being equal to written means that the document
    // carried every member.
    EXPECT_TRUE(c.same(written, read)) << c.key;
    EXPECT_EQ(save(read), doc) << c.key;

    // Without its last line key ("y2" or "y") the document is refused and
    // the values read before it are not kept.
    const Entity untouched = create(c.key);
    // Never loaded: it holds the initial values with which untouched is compared after the refused
    // load.
    const Entity fresh = create(c.key);
    Json missing = doc;
    // For the mirrored blur this is not the last key: size and gradientSize follow it, and a
    // document without those two still loads, so leaving them out would not get it refused.
    missing.erase(c.keys[5]);
    EXPECT_FALSE(load(untouched, missing)) << c.key;
    EXPECT_TRUE(c.same(untouched, fresh)) << c.key;
  }
}

}  // namespace
}  // namespace qor::designblocks
