// The reflection data of the design-block and editor components: names,
// per-component functions, bases, members with their "#byRef" twins, limits
// and defaults, and the two enumerations.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/designblocks/base/movement_constraint.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/designblocks/registration/designblocks_module.h"
#include "engine/designblocks/registration/designblocks_reflection.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_reflection.h"
#include "engine/reflection/meta_type.h"

namespace qor::designblocks {
namespace {

using reflection::HashedString;
using reflection::MetaAny;
using reflection::MetaType;
namespace fn = reflection::component_functions;

class RegistrationReflection : public ::testing::Test {
 protected:
  // googletest runs this once, before the first test of the suite, so every name the tests look up
  // is already registered. RegisteringAgainKeepsTheData depends on it too: its own call is then
  // the second one.
  static void SetUpTestSuite() { registerDesignBlocksReflection(); }

  // A name that is not registered is not reported here. TypesHaveTheirFunctionsAndBases asserts
  // isValid() for each name the other tests use, so a failure there explains failures elsewhere.
  static MetaType type(const std::string& name) { return MetaType::fromName(name); }

  // Every data entry of the type, twins included, by key, in order.
  static std::vector<std::string> entryKeys(const std::string& name) {
    // The keys are rebuilt from the custom data, not from the identifiers, because an identifier
    // is only a hash and cannot be turned back into text.
    std::vector<std::string> keys;
    for (const auto& data : type(name).handle().data()) {
      const auto custom = data.custom();
      // An entry without a name is listed as "?" so that it shows up as a mismatch in the compared
      // list. The null check has to come first, since contains() goes through the pointer.
      if (custom == nullptr || !custom->contains("name")) {
        keys.push_back("?");
        continue;
      }
      std::string key = *custom->at("name").tryCast<std::string>();
      const auto reference = custom->find("isReference");
      // A twin stores the plain name and is told apart only by its flag: "spacing" with
      // isReference set becomes "spacing#byRef". Plain entries have no such key, hence find() and
      // not at().
      if (reference != custom->end() && *reference->second.tryCast<bool>()) key += "#byRef";
      // The identifier must be the hash of the key.
      EXPECT_EQ(data.id(), HashedString(key.c_str()).value()) << name << " " << key;
      keys.push_back(key);
    }
    return keys;
  }

  // Takes the same spelling that entryKeys produces, so "guides" and "guides#byRef" are two
  // separate lookups. A key that is not registered gives a handle that tests as false; callers
  // check that before they go on to the custom data.
  static ecs::MetaDataHandle entry(const std::string& name, const std::string& key) {
    return type(name).handle().data(HashedString(key.c_str()).value());
  }

  // The entry must exist and carry "_propsList". Every entry looked at by these tests has one, an
  // empty list if the member has no limits.
  static std::vector<std::string> propsList(const ecs::MetaDataHandle& data) {
    return *data.custom()->at("_propsList").tryCast<std::vector<std::string>>();
  }
};

// The two flags give three kinds of type: nine functions when both are set, eight when only
// getComponent is absent, none when neither is set. Setting get without functions would contradict
// itself, because the expected count would then be 0.
struct FunctionCase {
  const char* name;
  bool functions;  // the per-component functions at all
  bool get;        // getComponent among them
  // Only null or not null matters. Any other value makes the test expect BaseDesignBlockProps,
  // looked up by its C++ type, so the text itself is not compared.
  const char* base;
};

TEST_F(RegistrationReflection, TypesHaveTheirFunctionsAndBases) {
  // Whether getComponent exists does not follow from having reflected members: DesignBlockScopes
  // and MovementConstraintsByType list none and still have it, while Group and the tags do not. A
  // newly registered type needs its row here as well as in the member test below.
  const FunctionCase cases[] = {
      {"qor/designblocks/CommonDesignBlockProps", true, true, nullptr},
      {"qor/designblocks/OverprintProps", true, true, nullptr},
      {"qor/designblocks/DesignBlockFrame", true, true, nullptr},
      {"qor/designblocks/DesignBlockScopes", true, true, nullptr},
      {"qor/designblocks/BaseAlphaAffectingProps", true, false, "BaseDesignBlockProps"},
      {"qor/designblocks/SolidColorFillProps", true, true, "BaseDesignBlockProps"},
      {"qor/designblocks/SolidBorderProps", true, true, "BaseDesignBlockProps"},
      {"qor/designblocks/OutOfPageTag", true, false, nullptr},
      {"qor/editor/BlockMovementConstraint", true, true, nullptr},
      {"qor/editor/MovementConstraintsByType", true, true, nullptr},
      {"qor/designblocks/Stack", true, true, "BaseDesignBlockProps"},
      {"qor/designblocks/EllipseShape", true, false, "BaseDesignBlockProps"},
      {"qor/designblocks/LineShape", true, false, "BaseDesignBlockProps"},
      {"qor/designblocks/PageGuidesSource", false, false, nullptr},
      {"qor/designblocks/PageGuides", false, false, nullptr},
      {"qor/designblocks/Page", true, true, "BaseDesignBlockProps"},
      {"qor/designblocks/PolygonShape", true, true, "BaseDesignBlockProps"},
      {"qor/designblocks/RectShape", true, true, "BaseDesignBlockProps"},
      {"qor/designblocks/StarShape", true, true, "BaseDesignBlockProps"},
      {"qor/designblocks/Track", true, true, "BaseDesignBlockProps"},
      {"qor/designblocks/FillRule", false, false, nullptr},
      {"qor/designblocks/VectorPath", true, true, "BaseDesignBlockProps"},
      {"qor/designblocks/Cutout", true, true, "BaseDesignBlockProps"},
      {"qor/designblocks/Group", true, false, nullptr},
      {"qor/designblocks/Audio", true, true, "BaseDesignBlockProps"},
      {"qor/designblocks/DisableSelectionTag", true, false, nullptr},
  };
  // These eight come as a set, all present or all absent, so one flag covers them. getComponent is
  // left out because it has a flag of its own.
  const HashedString others[] = {fn::patch,
                                 fn::set,
                                 fn::has,
                                 fn::addSystemUpdateDependency,
                                 fn::addSystemUpdateDependencyNonGenerated,
                                 fn::registerComponentEvents,
                                 fn::addComponentUpdatedEventCallback,
                                 fn::addComponentUpdatedImmediateEventCallback};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MetaType found = type(c.name);
    // An assertion ends the whole test, so the cases after an unknown name are not run. It has to
    // stop here because the checks below go through the handle.
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(found.getName().value(), c.name);
    const auto funcs = found.handle().funcs();
    // Together with the lookups by identifier below, the count also rules out extra functions:
    // Page must have exactly 9, Group 8 and FillRule 0.
    EXPECT_EQ(funcs.size(), c.functions ? (c.get ? 9u : 8u) : 0u);
    EXPECT_EQ(static_cast<bool>(found.handle().func(fn::get.value())), c.get);
    for (const auto& id : others) EXPECT_EQ(static_cast<bool>(found.handle().func(id.value())), c.functions);
    // The nine keep the scheme's order.
    if (c.functions && c.get) {
      EXPECT_EQ(funcs.front().id(), fn::get.value());
    }
    // This holds for the types with eight functions as well, since leaving out getComponent
    // shortens the list at its front and not at its end.
    if (c.functions) {
      EXPECT_EQ(funcs.back().id(), fn::addComponentUpdatedImmediateEventCallback.value());
    }
    const auto bases = found.handle().bases();
    if (c.base == nullptr) {
      EXPECT_TRUE(bases.empty());
    } else {
      // The assertion on the size protects the front() call below, which is undefined on an empty
      // list.
      ASSERT_EQ(bases.size(), 1u);
      EXPECT_EQ(bases.front(), MetaType::fromType<BaseDesignBlockProps>().handle());
    }
  }
  // The alpha-affecting base is itself a props type.
  EXPECT_TRUE(type("qor/designblocks/BaseAlphaAffectingProps")
                  .handle()
                  .isDerivedFrom(MetaType::fromType<BaseDesignBlockProps>().handle()));
  EXPECT_EQ(type("qor/editor/BlockMovementConstraint").getName().value(), "qor/editor/BlockMovementConstraint");
}

// The two enumerations are missing from this table because their entries are values, not members,
// and have no twins. EnumerationsHaveTheirValues covers them.
TEST_F(RegistrationReflection, MembersAreListedInOrderEachWithItsTwin) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"qor/designblocks/CommonDesignBlockProps", {"name", "exportable", "alwaysOnTop"}},
      {"qor/designblocks/OverprintProps", {"fillOverprint", "strokeOverprint"}},
      {"qor/designblocks/DesignBlockFrame", {"origin", "dimensions"}},
      {"qor/designblocks/DesignBlockScopes", {}},
      {"qor/designblocks/BaseAlphaAffectingProps", {}},
      {"qor/designblocks/SolidColorFillProps", {"color", "antialiased"}},
      {"qor/designblocks/SolidBorderProps", {"color", "thickness", "isScreenSpace"}},
      {"qor/designblocks/OutOfPageTag", {}},
      {"qor/editor/BlockMovementConstraint", {"value"}},
      {"qor/editor/MovementConstraintsByType", {}},
      {"qor/designblocks/Stack", {"axis", "spacing", "spacingInScreenspace"}},
      {"qor/designblocks/EllipseShape", {}},
      {"qor/designblocks/LineShape", {}},
      {"qor/designblocks/PageGuides",
       {"source", "gridEnabled", "gridColor", "gridSpacingX", "gridSpacingY", "gridSnapEnabled"}},
      {"qor/designblocks/Page", {"margin", "marginEnabled", "marginScale", "titleTemplate", "guides"}},
      {"qor/designblocks/PolygonShape", {"sides", "cornerRadius"}},
      {"qor/designblocks/RectShape", {"cornerRadiusBL", "cornerRadiusBR", "cornerRadiusTL", "cornerRadiusTR"}},
      {"qor/designblocks/StarShape", {"innerDiameter", "points", "cornerRadius"}},
      {"qor/designblocks/Track", {"automaticallyManageBlockOffsets"}},
      {"qor/designblocks/VectorPath", {"path", "width", "height", "cornerRadius", "fillRule"}},
      {"qor/designblocks/Cutout", {"path", "offset", "smoothing", "type"}},
      {"qor/designblocks/Group", {}},
      {"qor/designblocks/Audio", {"fileURI"}},
      {"qor/designblocks/DisableSelectionTag", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;
    for (const auto& key : c.keys) {
      // Each twin directly follows its member, so {"origin", "dimensions"} becomes origin,
      // origin#byRef, dimensions, dimensions#byRef.
      expected.push_back(key);
      expected.push_back(key + "#byRef");
    }
    // Comparing whole lists catches a missing member, an extra one and a changed order at once.
    // entryKeys also checks each identifier on the way.
    EXPECT_EQ(entryKeys(c.name), expected);
    // Member lists leave the twins out.
    std::vector<std::string> listed;
    // getMembers() must give one item per pair: Stack has six data entries but lists three
    // members.
    for (const auto& member : type(c.name).getMembers()) listed.push_back(MetaType::getMemberName(member));
    EXPECT_EQ(listed, c.keys);
  }
  // Fields that only the block's own documents and drawing use.
  EXPECT_FALSE(entry("qor/designblocks/CommonDesignBlockProps", "alwaysOnBottom"));
  EXPECT_FALSE(entry("qor/designblocks/PolygonShape", "useLegacyRounding"));
  // A twin is an entry of its own, so the plain key being absent does not show that the twin is
  // absent too.
  EXPECT_FALSE(entry("qor/designblocks/PolygonShape", "useLegacyRounding#byRef"));
  EXPECT_FALSE(entry("qor/designblocks/VectorPath", "useLegacyRounding"));
  EXPECT_FALSE(entry("qor/designblocks/Audio", "language"));
}

// One limit entry: its key and the value with the member's own type.
struct Limit {
  std::string key;
  // The literal in the table fixes the type that is held: 0.0f makes a float, 3 an int and true a
  // bool.
  MetaAny value;
};

TEST_F(RegistrationReflection, LimitsAreTypedLikeTheirMember) {
  struct Case {
    const char* name;
    const char* key;
    // The order counts, because the keys are compared with "_propsList" as a sequence. An empty
    // list means that the member publishes no limits at all.
    std::vector<Limit> limits;
  };
  // Write each number with the type of its member. A value of 3.0f for "sides" would fail the type
  // comparison even though it equals 3.
  const Case cases[] = {
      {"qor/designblocks/CommonDesignBlockProps", "name", {}},
      {"qor/designblocks/CommonDesignBlockProps", "exportable", {{"default", true}}},
      {"qor/designblocks/CommonDesignBlockProps", "alwaysOnTop", {{"default", false}}},
      {"qor/designblocks/OverprintProps", "fillOverprint", {{"default", false}}},
      {"qor/designblocks/OverprintProps", "strokeOverprint", {{"default", false}}},
      {"qor/designblocks/DesignBlockFrame", "origin", {}},
      {"qor/designblocks/SolidColorFillProps", "color", {}},
      {"qor/designblocks/SolidColorFillProps", "antialiased", {{"default", false}}},
      {"qor/designblocks/SolidBorderProps", "thickness", {{"min", 0.0f}, {"step", 1.0f}, {"default", 2.0f}}},
      {"qor/designblocks/SolidBorderProps", "isScreenSpace", {{"default", true}}},
      {"qor/editor/BlockMovementConstraint", "value", {}},
      {"qor/designblocks/Stack", "axis", {}},
      {"qor/designblocks/Stack", "spacing", {{"min", 0.0f}, {"step", 1.0f}, {"default", 48.0f}}},
      {"qor/designblocks/Stack", "spacingInScreenspace", {{"default", true}}},
      {"qor/designblocks/PageGuides", "source", {}},
      {"qor/designblocks/PageGuides", "gridEnabled", {{"default", false}}},
      {"qor/designblocks/PageGuides", "gridColor", {}},
      {"qor/designblocks/PageGuides", "gridSpacingX", {}},
      {"qor/designblocks/PageGuides", "gridSnapEnabled", {{"default", false}}},
      {"qor/designblocks/Page", "margin", {}},
      {"qor/designblocks/Page", "marginEnabled", {{"default", false}}},
      {"qor/designblocks/Page", "marginScale", {{"default", 1.0f}}},
      {"qor/designblocks/Page", "titleTemplate", {}},
      {"qor/designblocks/Page", "guides", {}},
      {"qor/designblocks/PolygonShape", "sides", {{"min", 3}, {"max", 12}, {"step", 1}, {"default", 5}}},
      {"qor/designblocks/PolygonShape", "cornerRadius", {{"min", 0.0f}, {"step", 1.0f}, {"default", 0.0f}}},
      {"qor/designblocks/RectShape", "cornerRadiusBL", {{"min", 0.0f}, {"step", 1.0f}, {"default", 0.0f}}},
      {"qor/designblocks/RectShape", "cornerRadiusTR", {{"min", 0.0f}, {"step", 1.0f}, {"default", 0.0f}}},
      {"qor/designblocks/StarShape",
       "innerDiameter",
       {{"min", 0.0f}, {"max", 100.0f}, {"step", 1.0f}, {"default", 0.5f}}},
      {"qor/designblocks/StarShape", "points", {{"min", 3}, {"max", 12}, {"step", 1}, {"default", 5}}},
      {"qor/designblocks/StarShape", "cornerRadius", {{"min", 0.0f}, {"step", 1.0f}, {"default", 0.0f}}},
      {"qor/designblocks/Track", "automaticallyManageBlockOffsets", {}},
      {"qor/designblocks/VectorPath", "path", {}},
      {"qor/designblocks/VectorPath", "width", {{"min", 0.0f}, {"step", 1.0f}, {"default", 100.0f}}},
      {"qor/designblocks/VectorPath", "height", {{"min", 0.0f}, {"step", 1.0f}, {"default", 100.0f}}},
      {"qor/designblocks/VectorPath", "cornerRadius", {{"min", 0.0f}, {"step", 1.0f}, {"default", 0.0f}}},
      {"qor/designblocks/VectorPath", "fillRule", {}},
      {"qor/designblocks/Cutout", "offset", {{"min", 0.0f}, {"step", 0.01f}, {"default", 0.0f}}},
      {"qor/designblocks/Cutout",
       "smoothing",
       {{"min", 0.0f}, {"max", 100.0f}, {"step", 1.0f}, {"default", 0.0f}}},
      {"qor/designblocks/Cutout", "type", {}},
      {"qor/designblocks/Audio", "fileURI", {}},
  };
  for (const auto& c : cases) {
    // Each row runs twice, because the twin must publish the same limits as its member. The two
    // strings belong to the loop's own initializer list, which lives until the loop ends.
    for (const std::string& key : {std::string(c.key), std::string(c.key) + "#byRef"}) {
      SCOPED_TRACE(std::string(c.name) + " " + key);
      const auto data = entry(c.name, key);
      // The handle must be valid before custom() is dereferenced below.
      ASSERT_TRUE(data);
      const auto& map = *data.custom();
      const bool twin = key.ends_with("#byRef");
      // "name", "isReference" on the twin, the limits and "_propsList".
      EXPECT_EQ(map.size(), 2u + c.limits.size() + (twin ? 1u : 0u));
      // The twin is expected to store the name without "#byRef"; entryKeys relies on this when it
      // appends the suffix itself.
      EXPECT_EQ(*map.at("name").tryCast<std::string>(), c.key);
      EXPECT_EQ(map.contains("isReference"), twin);
      if (twin) {
        EXPECT_TRUE(*map.at("isReference").tryCast<bool>());
      }
      std::vector<std::string> keys;
      for (const auto& limit : c.limits) {
        keys.push_back(limit.key);
        ASSERT_TRUE(map.contains(limit.key));
        const MetaAny& stored = map.at(limit.key);
        // The type is compared separately, so a limit with the right number but another type than
        // the table's is reported as such.
        EXPECT_EQ(stored.type(), limit.value.type()) << limit.key;
        EXPECT_TRUE(stored == limit.value) << limit.key;
      }
      // The lookups above say nothing about order; this list does. "sides" has to give min, max,
      // step, default, in that sequence.
      EXPECT_EQ(propsList(data), keys);
    }
  }
}

// Every published "default" equals the field of a default-constructed
// component, read through the member's own getter.
TEST_F(RegistrationReflection, DefaultsEqualDefaultConstructedFields) {
  // BlockMovementConstraint, Track and Audio publish no default, so for them the loop shows only
  // that they can be constructed through reflection.
  const char* names[] = {"qor/designblocks/CommonDesignBlockProps", "qor/designblocks/OverprintProps",
                         "qor/designblocks/SolidColorFillProps",    "qor/designblocks/SolidBorderProps",
                         "qor/editor/BlockMovementConstraint",      "qor/designblocks/Stack",
                         "qor/designblocks/PageGuides",             "qor/designblocks/Page",
                         "qor/designblocks/PolygonShape",           "qor/designblocks/RectShape",
                         "qor/designblocks/StarShape",              "qor/designblocks/Track",
                         "qor/designblocks/VectorPath",             "qor/designblocks/Cutout",
                         "qor/designblocks/Audio"};
  int checked = 0;
  for (const char* name : names) {
    // construct() without arguments gives the default-constructed component, whose fields are the
    // reference for the published values.
    MetaAny instance = type(name).handle().construct();
    ASSERT_TRUE(instance) << name;
    for (const auto& data : type(name).handle().data()) {
      const auto custom = data.custom();
      if (custom == nullptr || !custom->contains("default")) continue;
      SCOPED_TRACE(std::string(name) + " " + *custom->at("name").tryCast<std::string>());
      // The loop visits twins as well, so a default such as the 2.0f of "thickness" is compared
      // twice, once through the copying getter and once through the referring one.
      const MetaAny value = data.get(instance);
      EXPECT_TRUE(value == custom->at("default"));
      ++checked;
    }
  }
  // Without this the test would pass without comparing anything if "default" were renamed or
  // dropped from the custom data.
  EXPECT_GT(checked, 0);
  // No default is published for the constraint, which starts at -1.
  EXPECT_EQ(editor::BlockMovementConstraint{}.value, -1.0f);
}

TEST_F(RegistrationReflection, TwinsReferIntoTheInstanceAndPlainMembersCopy) {
  MetaAny page = type("qor/designblocks/Page").handle().construct();
  ASSERT_TRUE(page);
  MetaAny copy = entry("qor/designblocks/Page", "guides").get(page);
  // The write itself must succeed. Otherwise the unchanged page below would prove nothing about
  // copying.
  ASSERT_TRUE(entry("qor/designblocks/PageGuides", "gridSpacingX").set(copy, MetaAny(4.0f)));
  // 10.0f is the spacing a new page starts with; the 4.0f went into the detached copy only.
  EXPECT_EQ(page.tryCast<Page>()->guides.gridSpacingX, 10.0f);
  // The view refers into the object held by page, so page has to stay alive and in place while the
  // view is used. Editing a nested member such as the guides needs this form or a write-back of
  // the whole copy.
  MetaAny view = entry("qor/designblocks/Page", "guides#byRef").get(page);
  ASSERT_TRUE(entry("qor/designblocks/PageGuides", "gridSpacingX").set(view, MetaAny(4.0f)));
  EXPECT_EQ(page.tryCast<Page>()->guides.gridSpacingX, 4.0f);

  // Each rectangle key writes the field of its own name.
  MetaAny rect = type("qor/designblocks/RectShape").handle().construct();
  ASSERT_TRUE(entry("qor/designblocks/RectShape", "cornerRadiusBL").set(rect, MetaAny(8.0f)));
  // The braces fill the fields in declaration order after the empty base, and cornerRadiusBL is
  // the last of them although its key is listed first. Comparing the whole struct also shows that
  // the other three corners were left alone.
  EXPECT_EQ(*rect.tryCast<RectShape>(), (RectShape{{}, 0.0f, 0.0f, 0.0f, 8.0f}));

  // A value that does not convert is refused and changes nothing.
  MetaAny stack = type("qor/designblocks/Stack").handle().construct();
  EXPECT_FALSE(entry("qor/designblocks/Stack", "spacing").set(stack, MetaAny(std::string("wide"))));
  EXPECT_EQ(stack.tryCast<Stack>()->spacing, 48.0f);
  // Enumeration members hold their enumeration, not a number.
  EXPECT_EQ(entry("qor/designblocks/Stack", "axis").type(), MetaType::fromType<types::StackAxis>().handle());
  EXPECT_EQ(entry("qor/designblocks/VectorPath", "fillRule").type(), MetaType::fromType<FillRule>().handle());
  // Even for a twin, type() names the enumeration itself, so code that looks at member types can
  // treat both entries alike.
  EXPECT_EQ(entry("qor/designblocks/Cutout", "type#byRef").type(), MetaType::fromType<types::CutoutType>().handle());
}

TEST_F(RegistrationReflection, EnumerationsHaveTheirValues) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, unsigned int>> values;
  };
  const Case cases[] = {
      {"qor/designblocks/PageGuidesSource", {{"Document", 0u}, {"Custom", 1u}}},
      {"qor/designblocks/FillRule", {{"EvenOdd", 0u}, {"NonZero", 1u}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto handle = type(c.name).handle();
    // Being an enumeration is what makes the entries below constants; a struct would list its
    // members here.
    ASSERT_TRUE(handle.isEnum());
    const auto entries = handle.data();
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(entries.size(), c.values.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& data = entries[i];
      EXPECT_EQ(data.id(), HashedString(c.values[i].first.c_str()).value());
      EXPECT_TRUE(data.isStatic());
      EXPECT_TRUE(data.isConst());
      EXPECT_EQ(*data.custom()->at("name").tryCast<std::string>(), c.values[i].first);
      // Constants carry the limit list too, though it is empty, so a reader of the custom data
      // needs no special case for them.
      EXPECT_TRUE(data.custom()->at("_propsList").tryCast<std::vector<std::string>>()->empty());
      // The entries are static, so reading one needs no instance and an empty MetaAny is enough.
      MetaAny none;
      MetaAny value = data.get(none);
      // The value holds the enumeration, so it is converted explicitly before it can be read as a
      // number.
      EXPECT_EQ(*value.convertTo(MetaType::fromType<unsigned int>().handle()).tryCast<unsigned int>(),
                c.values[i].second);
      // The entry is constant, so the write must be refused even though the value offered is the
      // constant's own number.
      EXPECT_FALSE(data.set(none, MetaAny(c.values[i].second)));
      // Building from the number must give the same value as the named entry: 1 for FillRule
      // equals "NonZero".
      const MetaAny built = handle.construct(c.values[i].second);
      EXPECT_TRUE(built == value);
    }
  }
}

TEST_F(RegistrationReflection, RegisteringAgainKeepsTheData) {
  // If the second registration appended instead of keeping what is there, Stack would list twelve
  // keys instead of six and Page eighteen functions instead of nine.
  registerDesignBlocksReflection();
  EXPECT_EQ(entryKeys("qor/designblocks/Stack"),
            (std::vector<std::string>{"axis", "axis#byRef", "spacing", "spacing#byRef", "spacingInScreenspace",
                                      "spacingInScreenspace#byRef"}));
  EXPECT_EQ(type("qor/designblocks/Page").handle().funcs().size(), 9u);
}

}  // namespace
}  // namespace qor::designblocks
