/*
 * Checks that the effect components can be found, described, read and written by name through
 * reflection. The fixture registers the core value types, the two base components and then the
 * effects once, and the tests share those entries. One table of expected names, bases and keys
 * drives two sweeps over the components, the first for structure and the second for numeric limits
 * and defaults. The remaining tests use single components to follow values through member handles,
 * key paths and registered functions, down to the registry of a scene.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/blocks/effects/effect_reflection.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/reflection/component_reflection.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/core_module.h"
#include "engine/reflection/meta_type.h"

namespace qor::designblocks {
namespace {

using reflection::ComponentReflectionUtils;
using reflection::MetaAny;
using reflection::MetaType;
using reflection::MetaTypeMember;
namespace fn = reflection::component_functions;

// The direct base a component is expected to have: BaseAlphaAffectingProps or
// BaseDesignBlockProps. It also separates the effects whose blocks report that they affect alpha.
enum class Base { AlphaAffecting, Plain };

// One row of the expected reflection of a component. The order of keys is part of the check, while
// absent lists names that must not resolve, such as fields left out of reflection on purpose or
// keys that belong to a related effect.
struct EffectCase {
  const char* name;
  ecs::MetaTypeHandle type;
  Base base;
  std::vector<std::string> keys;    // reflected members, in order
  std::vector<std::string> absent;  // fields (or other keys) with no member
};

// Builds the table on each call instead of keeping it in a static, so the type handles are
// resolved when a test runs and not during static initialisation.
std::vector<EffectCase> effectCases() {
  using ecs::MetaContext;
  const Base A = Base::AlphaAffecting;
  const Base P = Base::Plain;
  // Keys stand in registration order, which need not look regular: in HSPSelectiveAdjustments the
  // perceivedBrightness keys have yellow before orange, while the hue and saturation keys have
  // orange first. Sorting them here would fail the member comparison.
  return {
      {"qor/designblocks/Pixelize", MetaContext::resolve<Pixelize>(), A,
       {"horizontalPixelSize", "verticalPixelSize"}, {"horizontalPixelCount", "verticalPixelCount"}},
      {"qor/designblocks/RadialPixel", MetaContext::resolve<RadialPixel>(), A, {"radius", "segments"}, {}},
      {"qor/designblocks/CrossCut", MetaContext::resolve<CrossCut>(), A, {"slices", "offset", "speedV", "time"}, {}},
      {"qor/designblocks/Liquid", MetaContext::resolve<Liquid>(), A, {"amount", "scale", "time"}, {"speed"}},
      {"qor/designblocks/Outliner", MetaContext::resolve<Outliner>(), A, {"amount", "passthrough"}, {}},
      {"qor/designblocks/DotPattern", MetaContext::resolve<DotPattern>(), A, {"dots", "size", "blur"}, {}},
      {"qor/designblocks/Posterize", MetaContext::resolve<Posterize>(), P, {"levels"}, {}},
      {"qor/designblocks/TvGlitch", MetaContext::resolve<TvGlitch>(), A,
       {"distortion", "distortion2", "speed", "rollSpeed"}, {"time"}},
      {"qor/designblocks/HalfTone", MetaContext::resolve<HalfTone>(), P, {"angle", "scale"}, {}},
      {"qor/designblocks/Linocut", MetaContext::resolve<Linocut>(), A, {"scale"}, {}},
      {"qor/designblocks/Shifter", MetaContext::resolve<Shifter>(), A, {"amount", "angle"}, {}},
      {"qor/designblocks/Mirror", MetaContext::resolve<Mirror>(), A, {"side"}, {}},
      {"qor/designblocks/Glow", MetaContext::resolve<Glow>(), A, {"size", "amount", "darkness"}, {}},
      {"qor/designblocks/Vignette", MetaContext::resolve<Vignette>(), P, {"offset", "darkness"}, {}},
      {"qor/designblocks/TiltShift", MetaContext::resolve<TiltShift>(), A, {"amount", "position"}, {}},
      {"qor/designblocks/UniformBlur", MetaContext::resolve<UniformBlur>(), A, {"intensity"}, {}},
      {"qor/designblocks/ExtrudeBlur", MetaContext::resolve<ExtrudeBlur>(), A, {"amount"}, {"time"}},
      {"qor/designblocks/LinearBlur", MetaContext::resolve<LinearBlur>(), A, {"blurRadius", "x1", "y1", "x2", "y2"},
       {"x"}},
      {"qor/designblocks/MirroredBlur", MetaContext::resolve<MirroredBlur>(), A,
       {"blurRadius", "gradientSize", "size", "x1", "y1", "x2", "y2"}, {}},
      {"qor/designblocks/RadialBlur", MetaContext::resolve<RadialBlur>(), A,
       {"blurRadius", "gradientRadius", "radius", "x", "y"}, {"x1"}},
      {"qor/designblocks/Sharpie", MetaContext::resolve<Sharpie>(), P, {}, {}},
      {"qor/designblocks/Recolor", MetaContext::resolve<Recolor>(), A,
       {"fromColor", "toColor", "colorMatch", "brightnessMatch", "smoothness"}, {}},
      {"qor/designblocks/GreenScreen", MetaContext::resolve<GreenScreen>(), A,
       {"fromColor", "colorMatch", "smoothness", "spill"}, {}},
      {"qor/designblocks/MaskColor", MetaContext::resolve<MaskColor>(), A, {},
       {"maskColor", "maskMultiplier", "notMaskMultiplier", "replaceInsteadMultiply"}},
      {"qor/designblocks/DuoToneFilter", MetaContext::resolve<DuoToneFilter>(), P,
       {"lightColor", "darkColor", "intensity"}, {"legacyAssetReference"}},
      {"qor/designblocks/LUTFilter", MetaContext::resolve<LUTFilter>(), P,
       {"filterId", "lutFileURI", "intensity", "horizontalTileCount", "verticalTileCount"}, {}},
      {"qor/designblocks/Adjustments", MetaContext::resolve<Adjustments>(), P,
       {"brightness", "saturation", "exposure", "contrast", "gamma", "shadows", "highlights", "whites", "blacks",
        "clarity", "temperature", "sharpness"},
       {}},
      {"qor/designblocks/HSPSelectiveAdjustments", MetaContext::resolve<HSPSelectiveAdjustments>(), P,
       {"hueRed",
        "hueOrange",
        "hueYellow",
        "hueGreen",
        "hueAqua",
        "hueBlue",
        "huePurple",
        "hueMagenta",
        "saturationRed",
        "saturationOrange",
        "saturationYellow",
        "saturationGreen",
        "saturationAqua",
        "saturationBlue",
        "saturationPurple",
        "saturationMagenta",
        "perceivedBrightnessRed",
        "perceivedBrightnessYellow",
        "perceivedBrightnessOrange",
        "perceivedBrightnessGreen",
        "perceivedBrightnessAqua",
        "perceivedBrightnessBlue",
        "perceivedBrightnessPurple",
        "perceivedBrightnessMagenta"},
       {}},
  };
}

// A limit as a number, whichever of the two limit types it holds.
double number(const MetaAny& value) {
  if (const float* f = value.tryCast<float>()) return *f;
  if (const std::int32_t* i = value.tryCast<std::int32_t>()) return *i;
  // ADD_FAILURE marks the test as failed but does not leave the function, so a value still has to
  // be returned.
  ADD_FAILURE() << "limit is neither float nor int";
  return 0.0;
}

// The attribute "_propsList" names the limits a member carries, in order. It is present with an
// empty list on members without limits, so the lookup works for colours and texts too.
std::vector<std::string> propsList(const reflection::AttributeMap& map) {
  return map.at("_propsList").cast<std::vector<std::string>>();
}

class EffectReflection : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The base components are registered before the
  // effects that name them as bases, and BaseDesignBlockProps before BaseAlphaAffectingProps,
  // which derives from it.
  static void SetUpTestSuite() {
    reflection::detail::registerCoreValueTypes();
    reflection::MetaRecord<BaseDesignBlockProps>("qor/designblocks/BaseDesignBlockProps");
    reflection::MetaComponent<BaseAlphaAffectingProps>("qor/designblocks/BaseAlphaAffectingProps")
        .base<BaseDesignBlockProps>();
    registerEffectReflection();
  }

  // Dereferences the attribute pointer without a check, so callers first assert that the member is
  // valid.
  static const reflection::AttributeMap& attributesOf(const MetaTypeMember& member) {
    return *member.getAttributes();
  }

  // Not static, so each test gets its own scene and registry. Entities and listeners of one test
  // never reach another, unlike the type registrations, which are shared.
  SceneEntitiesService scene;
};

// Sweeps the table for structure: name, handle, base, functions and members. An ASSERT that fails
// ends the whole sweep, not just the current component, and the trace tells which one it was.
TEST_F(EffectReflection, EveryTypeIsFoundWithItsBaseFunctionsAndMembers) {
  const ecs::MetaTypeHandle alphaBase = ecs::MetaContext::resolve<BaseAlphaAffectingProps>();
  const ecs::MetaTypeHandle plainBase = ecs::MetaContext::resolve<BaseDesignBlockProps>();
  // The order is compared as well as the content, and get must stay first because the case without
  // it is made by erasing the first element.
  const std::vector<ecs::IdType> allFunctions = {
      fn::get.value(), fn::patch.value(), fn::set.value(), fn::has.value(),
      fn::addSystemUpdateDependency.value(), fn::addSystemUpdateDependencyNonGenerated.value(),
      fn::registerComponentEvents.value(), fn::addComponentUpdatedEventCallback.value(),
      fn::addComponentUpdatedImmediateEventCallback.value()};
  for (const EffectCase& c : effectCases()) {
    SCOPED_TRACE(c.name);
    const MetaType type = MetaType::fromName(c.name);
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type.handle(), c.type);
    EXPECT_EQ(type.getName().value(), c.name);
    // The type itself carries no custom data; what describes an effect sits on its members as
    // attributes.
    EXPECT_EQ(type.handle().custom(), nullptr);

    const std::vector<ecs::MetaTypeHandle> bases = type.handle().bases();
    // Only the direct base is listed: an alpha affecting effect shows one entry, even though that
    // base has BaseDesignBlockProps as its own base. The size check also guards the access to
    // bases[0].
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(bases[0], c.base == Base::AlphaAffecting ? alphaBase : plainBase);

    // The copy function exists only for types with data.
    std::vector<ecs::IdType> expected = allFunctions;
    // Having fields is what counts, not having reflected members: MaskColor reflects no key and is
    // still expected to offer get, because it has fields to copy.
    if (std::string(c.name) == "qor/designblocks/Sharpie") expected.erase(expected.begin());
    std::vector<ecs::IdType> functions;
    for (const auto& func : type.handle().funcs()) functions.push_back(func.id());
    EXPECT_EQ(functions, expected);

    // Member list without twins, in order; the raw data alternates member
    // and twin.
    std::vector<std::string> names;
    for (const MetaTypeMember& member : type.getMembers()) names.push_back(MetaType::getMemberName(member));
    EXPECT_EQ(names, c.keys);
    const std::vector<ecs::MetaDataHandle> data = type.handle().data();
    // Every key is stored twice, first as the plain member and then as its "#byRef" twin. Mirror
    // with its one key "side" gives two entries, side at 0 and side#byRef at 1. The ASSERT keeps
    // the indices below within the list.
    ASSERT_EQ(data.size(), 2 * c.keys.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(data[2 * i].id(), ecs::hashName(c.keys[i]));
      EXPECT_EQ(data[2 * i + 1].id(), ecs::hashName(c.keys[i] + "#byRef"));
    }
    // Both lookups have to fail, since a twin registered alone would still expose the field.
    for (const std::string& key : c.absent) {
      EXPECT_FALSE(type.getMember(ecs::hashName(key)).isValid()) << key;
      EXPECT_FALSE(type.getByRefMember(ecs::hashName(key)).isValid()) << key;
    }
  }
}

// Sweeps the table for attributes. Each numeric member must have limits of its own type, and the
// value of a newly constructed component must equal the published default and lie within the
// range.
TEST_F(EffectReflection, LimitsAreTypedLikeTheMemberAndFrameTheDefaultValue) {
  for (const EffectCase& c : effectCases()) {
    SCOPED_TRACE(c.name);
    const MetaType type = MetaType::fromName(c.name);
    // The default constructed instance supplies the real initial values, so a changed field
    // initialiser without a matching change of the "default" attribute fails here.
    MetaAny fresh = c.type.construct();
    ASSERT_TRUE(fresh.isValid());
    for (const std::string& key : c.keys) {
      SCOPED_TRACE(key);
      const MetaTypeMember member = type.getMember(ecs::hashName(key));
      // The twin is looked up with the plain key; the "#byRef" suffix is not part of the argument.
      const MetaTypeMember twin = type.getByRefMember(ecs::hashName(key));
      ASSERT_TRUE(member.isValid());
      ASSERT_TRUE(twin.isValid());
      EXPECT_FALSE(member.isReference());
      EXPECT_TRUE(twin.isReference());
      // Both report the same value type. That the twin refers is told by isReference() and not by
      // a different type.
      EXPECT_EQ(twin.getType(), member.getType());

      const auto& attributes = attributesOf(member);
      const auto& twinAttributes = attributesOf(twin);
      EXPECT_EQ(attributes.at("name").cast<std::string>(), key);
      EXPECT_EQ(twinAttributes.at("name").cast<std::string>(), key);
      // The plain member has no isReference attribute at all, not one that is false, so presence
      // alone separates the two maps.
      EXPECT_EQ(attributes.count("isReference"), 0u);
      EXPECT_TRUE(twinAttributes.at("isReference").cast<bool>());

      const bool numeric = member.getType().handle().isArithmetic();
      const std::vector<std::string> limits = propsList(attributes);
      EXPECT_EQ(propsList(twinAttributes), limits);
      if (!numeric) {
        // Colours and texts carry no limits.
        EXPECT_TRUE(limits.empty());
        // Two entries are "name" and "_propsList"; the twin adds "isReference" for three. Numeric
        // members below add min, max, step and default, which gives six and seven. An additional
        // attribute changes these counts.
        EXPECT_EQ(attributes.size(), 2u);
        EXPECT_EQ(twinAttributes.size(), 3u);
        continue;
      }
      ASSERT_EQ(limits, (std::vector<std::string>{"min", "max", "step", "default"}));
      EXPECT_EQ(attributes.size(), 6u);
      EXPECT_EQ(twinAttributes.size(), 7u);
      for (const std::string& limit : limits) {
        // The stored type must match exactly: the limits of an int member such as Mirror's side
        // are ints, not floats with whole values.
        EXPECT_EQ(attributes.at(limit).type(), member.getType().handle()) << limit;
        EXPECT_TRUE(twinAttributes.at(limit) == attributes.at(limit)) << limit;
      }
      // The instance is passed as a reference view, and the plain member gives back a copy of the
      // field.
      const MetaAny value = MetaType::getMemberValue(member, fresh.asRef());
      EXPECT_TRUE(value == attributes.at("default"));
      const double min = number(attributes.at("min"));
      const double max = number(attributes.at("max"));
      const double def = number(attributes.at("default"));
      // Both ends are inclusive, because a default may sit on a limit: segments of RadialPixel
      // starts at its minimum 0.01, and intensity of LUTFilter at its maximum 1.
      EXPECT_LE(min, def);
      EXPECT_LE(def, max);
      EXPECT_GT(number(attributes.at("step")), 0.0);
    }
  }
}

// Spot checks of the published limits where components share keys or use
// unusual ranges.
TEST_F(EffectReflection, LimitsOfSharedAndUnusualKeys) {
  // Expected limits are held as double for both kinds of member; isInt selects the type in which
  // they must be stored.
  struct Limits {
    const char* type;
    const char* key;
    double min, max, step, def;
    bool isInt;
  };
  const Limits cases[] = {
      {"qor/designblocks/Pixelize", "horizontalPixelSize", 5, 50, 1, 20, true},
      {"qor/designblocks/RadialPixel", "segments", 0.01f, 1, 0.01f, 0.01f, false},
      {"qor/designblocks/Liquid", "amount", 0, 1, 0.01f, 0.06f, false},
      {"qor/designblocks/Outliner", "amount", 0, 1, 0.01f, 0.5f, false},
      {"qor/designblocks/Shifter", "amount", 0, 1, 0.01f, 0.05f, false},
      {"qor/designblocks/Shifter", "angle", 0, 6.3f, 0.1f, 0.3f, false},
      {"qor/designblocks/Mirror", "side", 0, 3, 1, 1, true},
      {"qor/designblocks/Glow", "darkness", 0, 1, 0.01f, 0.3f, false},
      {"qor/designblocks/Vignette", "darkness", 0, 1, 0.01f, 1, false},
      {"qor/designblocks/Vignette", "offset", 0, 5, 0.05f, 1, false},
      {"qor/designblocks/Posterize", "levels", 1, 15, 1, 3, false},
      {"qor/designblocks/DotPattern", "dots", 1, 80, 1, 30, false},
      {"qor/designblocks/TvGlitch", "distortion2", 0, 5, 0.05f, 1, false},
      {"qor/designblocks/TiltShift", "amount", 0, 0.02f, 0.001f, 0.016f, false},
      {"qor/designblocks/ExtrudeBlur", "amount", 0, 1, 0.01f, 0.2f, false},
      {"qor/designblocks/LinearBlur", "blurRadius", 0, 50, 0.5f, 30, false},
      {"qor/designblocks/MirroredBlur", "blurRadius", 0, 100, 1, 30, false},
      {"qor/designblocks/RadialBlur", "gradientRadius", 0, 100, 1, 50, false},
      {"qor/designblocks/GreenScreen", "colorMatch", 0, 1, 0.01f, 0.4f, false},
      {"qor/designblocks/DuoToneFilter", "intensity", -1, 1, 0.01f, 0, false},
      {"qor/designblocks/LUTFilter", "intensity", 0, 1, 0.01f, 1, false},
      {"qor/designblocks/LUTFilter", "verticalTileCount", 0, 12, 1, 5, true},
      {"qor/designblocks/Adjustments", "gamma", -1, 1, 0.01f, 0, false},
      {"qor/designblocks/HSPSelectiveAdjustments", "perceivedBrightnessOrange", -1, 1, 0.01f, 0, false},
  };
  for (const Limits& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.key);
    const MetaTypeMember member = MetaType::fromName(c.type).getMember(ecs::hashName(c.key));
    ASSERT_TRUE(member.isValid());
    const auto& attributes = *member.getAttributes();
    const ecs::MetaTypeHandle expected =
        c.isInt ? ecs::MetaContext::resolve<std::int32_t>() : ecs::MetaContext::resolve<float>();
    EXPECT_EQ(member.getType().handle(), expected);
    // Float limits are the float32 nearest the decimal.
    auto exact = [&](const char* limit, double want) {
      if (c.isInt) {
        EXPECT_EQ(attributes.at(limit).cast<std::int32_t>(), static_cast<std::int32_t>(want)) << limit;
      } else {
        // Equality without a tolerance works because widening a float to double loses nothing:
        // 0.01f goes into the table as a double and narrows back to the same float.
        EXPECT_EQ(attributes.at(limit).cast<float>(), static_cast<float>(want)) << limit;
      }
    };
    exact("min", c.min);
    exact("max", c.max);
    exact("step", c.step);
    exact("default", c.def);
  }
}

// Pins the initial field values as plain numbers. The limits sweep only shows that field and
// attribute agree, so it would not notice both changing together.
TEST_F(EffectReflection, DefaultComponentsHoldTheInitialValues) {
  const CrossCut crossCut;
  EXPECT_EQ((std::vector<float>{crossCut.slices, crossCut.offset, crossCut.speedV, crossCut.time}),
            (std::vector<float>{5.0f, 0.07f, 0.5f, 1.0f}));
  const MirroredBlur mirrored;
  EXPECT_EQ((std::vector<float>{mirrored.blurRadius, mirrored.gradientSize, mirrored.size, mirrored.x1, mirrored.y1,
                                mirrored.x2, mirrored.y2}),
            (std::vector<float>{30, 50, 75, 0, 0.5f, 1, 0.5f}));
  const Recolor recolor;
  EXPECT_EQ(recolor.fromColor, types::makeSRGBColor(1, 1, 1, 1));
  EXPECT_EQ(recolor.toColor, types::makeSRGBColor(0, 0, 1, 1));
  const GreenScreen greenScreen;
  EXPECT_EQ(greenScreen.fromColor, types::makeSRGBColor(0, 1, 0, 1));
  const MaskColor mask;
  EXPECT_EQ(mask.notMaskMultiplier, types::makeSRGBColor(1, 1, 1, 1));
  EXPECT_EQ(mask.replaceInsteadMultiply, glm::vec2(0.0f, 0.0f));
  const DuoToneFilter duoTone;
  // These colours start as a default Color, which is not zero throughout: its four components are
  // 0 but its tint is 1.
  EXPECT_EQ(duoTone.lightColor, types::Color{});
  EXPECT_EQ(duoTone.lightColor.components, (math::Vec4<float>{0, 0, 0, 0}));
  EXPECT_EQ(duoTone.lightColor.tint, 1.0f);
  // These three fields have no reflected member, so the sweep over the limits cannot check their
  // defaults.
  EXPECT_EQ(Liquid{}.speed, 0.08f);
  EXPECT_EQ(TvGlitch{}.time, 0.5f);
  EXPECT_EQ(ExtrudeBlur{}.time, 0.5f);

  // The reflected default construction gives the same values.
  MetaAny lut = MetaType::fromName("qor/designblocks/LUTFilter").handle().construct();
  ASSERT_TRUE(lut.isValid());
  EXPECT_EQ(lut.cast<LUTFilter>(), LUTFilter{});
  EXPECT_TRUE(lut.cast<LUTFilter>().filterId.empty());
  EXPECT_EQ(lut.cast<LUTFilter>().horizontalTileCount, 5);
}

// Shows that the flag of a block follows from the base of its component type alone. The local
// blocks add nothing of their own and differ only in the component they name.
TEST_F(EffectReflection, AlphaAffectingBaseDecidesTheBlocksAlphaFlag) {
  class PixelizeTestBlock final : public DesignBlock<PixelizeTestBlock, Pixelize> {};
  class UniformBlurTestBlock final : public DesignBlock<UniformBlurTestBlock, UniformBlur> {};
  class PosterizeTestBlock final : public DesignBlock<PosterizeTestBlock, Posterize> {};
  class SharpieTestBlock final : public DesignBlock<SharpieTestBlock, Sharpie> {};
  class AdjustmentsTestBlock final : public DesignBlock<AdjustmentsTestBlock, Adjustments> {};
  // The entity has no component attached, so the answers cannot come from stored values.
  const Entity any = scene.registry.create();
  EXPECT_TRUE(PixelizeTestBlock{}.affectsAlpha(any, scene));
  EXPECT_TRUE(UniformBlurTestBlock{}.affectsAlpha(any, scene));
  EXPECT_FALSE(PosterizeTestBlock{}.affectsAlpha(any, scene));
  EXPECT_FALSE(SharpieTestBlock{}.affectsAlpha(any, scene));
  EXPECT_FALSE(AdjustmentsTestBlock{}.affectsAlpha(any, scene));
}

// Contrasts the two ways to reach a field: reading through the plain member gives an independent
// copy, while the twin gives a reference into the instance, through which writes arrive.
TEST_F(EffectReflection, TheTwinRefersIntoTheInstanceThePlainMemberCopies) {
  const MetaType type = MetaType::fromName("qor/designblocks/Recolor");
  Recolor recolor;
  // Wraps the local object without copying it, so recolor has to outlive the view and everything
  // taken from it by reference.
  MetaAny view = MetaAny::ref(recolor);

  MetaAny copy = MetaType::getMemberValue(type.getMember(ecs::hashName("colorMatch")), view.asRef());
  // The write succeeds but lands in the float owned by the copy, so the component keeps its 0.4.
  copy.cast<float&>() = 0.9f;
  EXPECT_EQ(recolor.colorMatch, 0.4f);

  MetaAny inside = MetaType::getMemberValue(type.getByRefMember(ecs::hashName("toColor")), view.asRef());
  inside.cast<types::Color&>().tint = 0.25f;
  EXPECT_EQ(recolor.toColor.tint, 0.25f);

  // A read-only instance gives a read-only view.
  const Recolor& readOnly = recolor;
  MetaAny constInside =
      MetaType::getMemberValue(type.getByRefMember(ecs::hashName("toColor")), MetaAny::constRef(readOnly));
  // The twin follows the constness of the instance it is given, so it cannot be used to write to a
  // read-only component.
  EXPECT_TRUE(constInside.isConstRef());

  // A value that does not convert is refused and changes nothing.
  const ecs::MetaDataHandle smoothness = type.getMember(ecs::hashName("smoothness")).getData();
  EXPECT_FALSE(smoothness.set(view, MetaAny(std::string("soft"))));
  EXPECT_EQ(recolor.smoothness, 0.08f);
  // The member is a float and the argument a double. Numbers are converted, whereas the text above
  // was refused, and the result of set tells the two outcomes apart.
  EXPECT_TRUE(smoothness.set(view, MetaAny(0.5)));
  EXPECT_EQ(recolor.smoothness, 0.5f);
}

// Follows the path that addresses a value by entity, component name and key. It covers writing
// with an update signal, conversion, a nested key and the cases that return an error.
TEST_F(EffectReflection, ComponentsOfASceneEntityAreReadAndPatchedByKey) {
  const Entity e = scene.registry.create();
  scene.registry.emplace<HSPSelectiveAdjustments>(e);
  scene.registry.emplace<Adjustments>(e);
  scene.registry.emplace<Recolor>(e);
  int updates = 0;
  [[maybe_unused]] auto connection = scene.registry.onUpdate<HSPSelectiveAdjustments>().connectCallable(
      [&](ecs::Registry&, ecs::Entity) { ++updates; });

  const char* hsp = "qor/designblocks/HSPSelectiveAdjustments";
  ASSERT_TRUE(ComponentReflectionUtils::setComponentValue(scene, e, hsp, "perceivedBrightnessOrange", MetaAny(0.5f))
                  .hasValue());
  // One write sends exactly one update, so listeners of the registry see changes made by key.
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(scene.registry.get<HSPSelectiveAdjustments>(e).perceivedBrightnessOrange, 0.5f);
  // Orange and yellow are neighbours with similar names, so the one left unwritten shows whether a
  // key reaches the wrong field.
  EXPECT_EQ(scene.registry.get<HSPSelectiveAdjustments>(e).perceivedBrightnessYellow, 0.0f);
  EXPECT_EQ(
      ComponentReflectionUtils::getComponentValue(scene, e, hsp, "perceivedBrightnessYellow").value().cast<float>(),
      0.0f);
  EXPECT_EQ(
      ComponentReflectionUtils::getComponentValue(scene, e, hsp, "perceivedBrightnessOrange").value().cast<float>(),
      0.5f);

  // Only the written adjustment changes.
  ASSERT_TRUE(ComponentReflectionUtils::setComponentValue(scene, e, "qor/designblocks/Adjustments", "temperature",
                                                          MetaAny(-0.25))
                  .hasValue());
  // Comparing the whole component shows that the other eleven values are untouched. The value was
  // passed as a double, and -0.25 has an exact float form, so plain equality holds.
  Adjustments expected;
  expected.temperature = -0.25f;
  EXPECT_EQ(scene.registry.get<Adjustments>(e), expected);

  // A nested field of a colour member, through the member's twin.
  const char* recolor = "qor/designblocks/Recolor";
  ASSERT_TRUE(ComponentReflectionUtils::setComponentValue(scene, e, recolor, "fromColor/tint", MetaAny(0.5f))
                  .hasValue());
  // In "fromColor/tint" the part before the slash selects the member and the part after it a field
  // inside the colour. The write has to reach the stored component, not a copy of the colour.
  EXPECT_EQ(scene.registry.get<Recolor>(e).fromColor.tint, 0.5f);
  EXPECT_EQ(ComponentReflectionUtils::getComponentValue(scene, e, recolor, "fromColor/tint").value().cast<float>(),
            0.5f);

  // Unreflected keys and missing components are errors, not crashes.
  EXPECT_FALSE(ComponentReflectionUtils::getComponentValue(scene, e, "qor/designblocks/Liquid", "amount").hasValue());
  scene.registry.emplace<Liquid>(e);
  // The lookup before this failed because the entity had no Liquid. Now the component exists and
  // the cause is the key: speed is a field without a member, while time is reflected and reads its
  // default.
  EXPECT_FALSE(ComponentReflectionUtils::getComponentValue(scene, e, "qor/designblocks/Liquid", "speed").hasValue());
  EXPECT_EQ(ComponentReflectionUtils::getComponentValue(scene, e, "qor/designblocks/Liquid", "time")
                .value()
                .cast<float>(),
            0.5f);
}

// Calls the registered functions directly. A component without fields has nothing to copy, but its
// presence can be tested and patching it still notifies listeners.
TEST_F(EffectReflection, TheFunctionsOfTheEmptyComponentTestPatchAndSet) {
  const MetaType sharpie = MetaType::fromName("qor/designblocks/Sharpie");
  EXPECT_FALSE(sharpie.getFunction(fn::get.value()).hasValue());
  const Entity e = scene.registry.create();
  // The first argument of invoke is the instance, left empty here because the service and the
  // entity are passed as ordinary arguments. The service goes in by reference, so the function
  // looks at this scene and not at a copy.
  auto has = [&] {
    return sharpie.getFunction(fn::has.value()).value().invoke(MetaAny(), MetaAny::ref(scene), e).value().cast<bool>();
  };
  EXPECT_FALSE(has());
  scene.registry.emplace<Sharpie>(e);
  EXPECT_TRUE(has());
  int updates = 0;
  [[maybe_unused]] auto connection =
      scene.registry.onUpdate<Sharpie>().connectCallable([&](ecs::Registry&, ecs::Entity) { ++updates; });
  // Named as std::function on purpose, as a bare lambda would be handed to invoke as its own
  // closure type. It changes nothing, which shows that the update comes from the patch call
  // itself.
  std::function<void(MetaAny)> touch = [](MetaAny) {};
  ASSERT_TRUE(
      sharpie.getFunction(fn::patch.value()).value().invoke(MetaAny(), MetaAny::ref(scene), e, touch).hasValue());
  EXPECT_EQ(updates, 1);

  // The copy of a component with data, and the set function on the main
  // registry.
  scene.registry.emplace<Mirror>(e, Mirror{{}, 3});
  const MetaType mirror = MetaType::fromName("qor/designblocks/Mirror");
  auto copy = mirror.getFunction(fn::get.value()).value().invoke(MetaAny(), MetaAny::ref(scene), e);
  ASSERT_TRUE(copy.hasValue());
  // In Mirror{{}, 3} the empty braces initialise the base part, so 3 is the value of side.
  EXPECT_EQ(copy.value().cast<Mirror>().side, 3);
  // The set function is given a MainEntitiesService here instead of the scene used above. The new
  // entity has no Mirror yet, so set has to add the component and not just overwrite one.
  entities::MainEntitiesService main;
  const Entity m = main.registry.create();
  ASSERT_TRUE(mirror.getFunction(fn::set.value())
                  .value()
                  .invoke(MetaAny(), MetaAny::ref(main), m, Mirror{{}, 2})
                  .hasValue());
  EXPECT_EQ(main.registry.get<Mirror>(m).side, 2);
}

// The fixture has already registered the effects, so this call is a repeat. Entries must be
// replaced or kept, not appended, or the member and function lists would grow with each call.
TEST_F(EffectReflection, RegisteringAgainKeepsOneEntryPerKey) {
  registerEffectReflection();
  const MetaType type = MetaType::fromName("qor/designblocks/Adjustments");
  // Twelve keys, each with its twin, make 24 entries; a repeat that appended would give 48.
  EXPECT_EQ(type.handle().data().size(), 24u);
  EXPECT_EQ(type.handle().funcs().size(), 9u);
  EXPECT_EQ(type.handle().bases().size(), 1u);
}

}  // namespace
}  // namespace qor::designblocks
