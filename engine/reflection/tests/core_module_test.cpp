/*
 * Checks what the core module leaves behind after initialisation: two services in the engine's own
 * registry, and the reflection data of primitive, vector, colour, layout and enumeration types in
 * a context that outlives the engine. Each test initialises an engine itself, so it can run alone.
 * Tables of names, members and values are compared with the registered entries, and reads, writes,
 * constructors and conversions are run through them. The last tests initialise more than once,
 * since registering the same types again must replace entries, not add to them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/engine_cleanup_service.h"
#include "engine/core/service_registry.h"
#include "engine/platform/platform_service.h"
#include "engine/reflection/core_module.h"
#include "engine/reflection/meta_registration.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::reflection {
namespace {

using types::Color;
using types::ColorSpace;

// One engine: its own service registry, the shared reflection context.
void initializeEngine() {
  // The registry is destroyed on return, but what the module registered in the reflection context
  // stays. Calling this again therefore acts like starting a second engine in the same process.
  core::ServiceRegistry services;
  CoreModule module;
  module.initialize(services);
}

// The entry must have an attribute map with a "name" in it, as custom() is dereferenced without a
// check; the member and enumeration tests assert that first.
std::string nameOf(const ecs::MetaDataHandle& data) { return data.custom()->at("name").cast<std::string>(); }

TEST(CoreModule, AddsPlatformThenCleanupService) {
  core::ServiceRegistry services;
  CoreModule().initialize(services);
  ASSERT_TRUE(services.has<platform::IPlatformService>());
  ASSERT_TRUE(services.has<core::EngineCleanupService>());
  // The service is registered under the interface as its key. The pointer form of dynamic_cast
  // gives null instead of throwing if another implementation sits behind it.
  EXPECT_NE(dynamic_cast<platform::PlatformService*>(&services.get<platform::IPlatformService>()), nullptr);
  std::vector<std::type_index> newestFirst;
  // forEach visits the latest addition first, so the expected list is the order of adding turned
  // round: platform service first, cleanup service second.
  services.forEach([&](const std::type_index& key, core::IService&) { newestFirst.push_back(key); });
  EXPECT_EQ(newestFirst, (std::vector<std::type_index>{typeid(core::EngineCleanupService),
                                                        typeid(platform::IPlatformService)}));
}

// Every reflection name the module registers, with the type it must resolve to.
struct NamedType {
  const char* name;
  MetaType type;
};

// Shared by the name test and the snapshot, so a row added here is checked for a distinct id, a
// distinct type and stability over a second initialisation. Both columns must be free of repeats,
// because the name test compares set sizes with the row count.
std::vector<NamedType> coreNames() {
  return {
      {"bool", MetaType::fromType<bool>()},
      {"int", MetaType::fromType<int>()},
      {"float", MetaType::fromType<float>()},
      {"string", MetaType::fromType<std::string>()},
      {"qor/types/point2", MetaType::fromType<types::Point2>()},
      {"qor/math/vec2", MetaType::fromType<glm::vec<2, float>>()},
      {"qor/math/vec3", MetaType::fromType<glm::vec<3, float>>()},
      {"qor/math/vec4", MetaType::fromType<glm::vec<4, float>>()},
      {"qor/math/bool2", MetaType::fromType<glm::vec<2, bool, glm::packed_highp>>()},
      {"qor/math/ivec2", MetaType::fromType<glm::vec<2, int>>()},
      {"qor/math/Vec4f", MetaType::fromType<math::Vec4<float>>()},
      {"qor/types/RGBColor", MetaType::fromType<types::RGBColor>()},
      {"qor/types/RGBAColor", MetaType::fromType<types::RGBAColor>()},
      {"qor/types/CMYKColor", MetaType::fromType<types::CMYKColor>()},
      {"qor/types/SpotColor", MetaType::fromType<types::SpotColor>()},
      {"qor/types/ColorSpace", MetaType::fromType<ColorSpace>()},
      {"qor/types/Color", MetaType::fromType<Color>()},
      {"qor/types/ContentFillMode", MetaType::fromType<types::ContentFillMode>()},
      {"qor/types/HorizontalContentFillAlignment", MetaType::fromType<types::HorizontalContentFillAlignment>()},
      {"qor/types/VerticalContentFillAlignment", MetaType::fromType<types::VerticalContentFillAlignment>()},
      {"qor/types/EditorRole", MetaType::fromType<core::EditorRole>()},
      {"qor/types/DesignUnit", MetaType::fromType<types::DesignUnit>()},
      {"qor/types/OuterMargin2D", MetaType::fromType<types::OuterMargin2D>()},
      {"qor/types/Size2", MetaType::fromType<types::Size2>()},
      {"qor/types/StackAxis", MetaType::fromType<types::StackAxis>()},
      {"qor/types/HorizontalTextAlignment", MetaType::fromType<types::HorizontalTextAlignment>()},
      {"qor/types/VerticalTextAlignment", MetaType::fromType<types::VerticalTextAlignment>()},
      {"qor/types/ExifOrientation", MetaType::fromType<types::ExifOrientation>()},
  };
}

TEST(CoreModule, EveryNameResolvesToItsOwnTypeUnderADistinctIdentifier) {
  initializeEngine();
  // Duplicates collapse in a set: two names with one hash, or two rows with one type node, would
  // leave a size below the number of rows.
  std::set<HashedString::hash_type> ids;
  std::set<const void*> nodes;
  for (const auto& entry : coreNames()) {
    ids.insert(ecs::hashName(entry.name));
    nodes.insert(entry.type.handle().node());
    EXPECT_EQ(MetaType::fromName(entry.name), entry.type) << entry.name;
  }
  EXPECT_EQ(ids.size(), coreNames().size());
  EXPECT_EQ(nodes.size(), coreNames().size());

  // Names are taken as written: neither the C++ spelling nor another case.
  const char* unknown[] = {"std::string", "qor/types/Point2", "qor/types/color", "Color"};
  for (const char* name : unknown) EXPECT_FALSE(MetaType::fromName(name)) << name;
  // Both are vectors of four floats, yet they are separate C++ types, glm::vec and math::Vec4, and
  // must not share an entry.
  EXPECT_NE(MetaType::fromName("qor/math/vec4"), MetaType::fromName("qor/math/Vec4f"));
}

// A primitive has an attribute map of one entry on the type itself and no data entries. The
// records and the enumeration checked below have no map on the type; theirs sit on the individual
// members.
TEST(CoreModule, PrimitivesCarryOnlyTheirNameAndRecordsNoTypeMap) {
  initializeEngine();
  for (const char* name : {"bool", "int", "float", "string"}) {
    auto type = MetaType::fromName(name);
    ASSERT_TRUE(type) << name;
    auto map = type.handle().custom();
    ASSERT_NE(map, nullptr) << name;
    EXPECT_EQ(map->size(), 1u) << name;
    EXPECT_EQ(map->at("name").cast<std::string>(), name);
    EXPECT_TRUE(type.handle().data().empty()) << name;
  }
  for (const char* name : {"qor/types/point2", "qor/types/Color", "qor/types/Size2", "qor/types/ColorSpace"}) {
    EXPECT_EQ(MetaType::fromName(name).handle().custom(), nullptr) << name;
  }
}

// The members of a record in order, all of one declared type unless given.
struct RecordCase {
  const char* name;
  std::vector<std::string> members;
  std::vector<MetaType> memberTypes;  // one per member, or a single type for all
};

TEST(CoreModule, RecordMembersComeWithTheirTwinsAndMaps) {
  initializeEngine();
  const auto f = MetaType::fromType<float>();
  const RecordCase cases[] = {
      {"qor/types/point2", {"x", "y"}, {f}},
      {"qor/math/vec2", {"x", "y"}, {f}},
      {"qor/math/vec3", {"x", "y", "z"}, {f}},
      {"qor/math/vec4", {"x", "y", "z", "w"}, {f}},
      {"qor/math/bool2", {"x", "y"}, {MetaType::fromType<bool>()}},
      {"qor/math/ivec2", {"x", "y"}, {MetaType::fromType<int>()}},
      {"qor/math/Vec4f", {"x", "y", "z", "w"}, {f}},
      {"qor/types/RGBColor", {"r", "g", "b"}, {f}},
      {"qor/types/RGBAColor", {"r", "g", "b", "a"}, {f}},
      {"qor/types/CMYKColor", {"c", "m", "y", "k"}, {f}},
      {"qor/types/SpotColor",
       {"name", "rgbApproximation", "cmykApproximation"},
       {MetaType::fromType<std::string>(), MetaType::fromType<types::RGBColor>(),
        MetaType::fromType<types::CMYKColor>()}},
      {"qor/types/Color",
       {"colorSpace", "components", "spotColorName", "tint"},
       {MetaType::fromType<ColorSpace>(), MetaType::fromType<math::Vec4<float>>(),
        MetaType::fromType<std::string>(), f}},
      {"qor/types/OuterMargin2D", {"left", "top", "right", "bottom"}, {f}},
      {"qor/types/Size2", {"width", "height"}, {f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto type = MetaType::fromName(c.name);
    ASSERT_TRUE(type);
    auto entries = type.handle().data();
    // Entries come in pairs, a member followed by its twin. For point2 that means four: x,
    // x#byRef, y, y#byRef, so member i is at 2 * i and its twin right after it.
    ASSERT_EQ(entries.size(), 2 * c.members.size());
    std::vector<std::string> listed;
    for (const auto& m : type.getMembers()) listed.push_back(MetaType::getMemberName(m));
    EXPECT_EQ(listed, c.members);
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      const std::string& member = c.members[i];
      const auto& plain = entries[2 * i];
      const auto& twin = entries[2 * i + 1];
      const MetaType expectedType = c.memberTypes.size() == 1 ? c.memberTypes[0] : c.memberTypes[i];
      EXPECT_EQ(plain.id(), ecs::hashName(member)) << member;
      EXPECT_EQ(twin.id(), ecs::hashName(member + "#byRef")) << member;
      // The twin declares the same value type as the member, not a reference type. What marks it
      // as a reference is the id suffix and the "isReference" attribute.
      for (const auto* entry : {&plain, &twin}) {
        EXPECT_EQ(MetaType(entry->type()), expectedType) << member;
        EXPECT_FALSE(entry->isConst() || entry->isStatic()) << member;
        ASSERT_NE(entry->custom(), nullptr) << member;
        EXPECT_EQ(nameOf(*entry), member);
        EXPECT_TRUE(entry->custom()->at("_propsList").cast<std::vector<std::string>>().empty()) << member;
      }
      EXPECT_EQ(plain.custom()->size(), 2u) << member;  // "name", "_propsList"
      EXPECT_FALSE(plain.custom()->contains("isReference")) << member;
      EXPECT_EQ(twin.custom()->size(), 3u) << member;
      EXPECT_TRUE(twin.custom()->at("isReference").cast<bool>()) << member;
      // The lookup takes the hash of the plain name and still finds the twin, so a caller need not
      // know the "#byRef" suffix.
      EXPECT_EQ(type.getByRefMember(ecs::hashName(member)).getData(), twin) << member;
    }
  }
  // Reflection knows nothing of a colour's external reference.
  EXPECT_FALSE(MetaType::fromType<Color>().getMember(HashedString("externalReference")));
  // Unlike the enumerations, the colour record has no constructor from an unsigned number, so
  // construct() gives back an empty MetaAny.
  EXPECT_FALSE(MetaType::fromType<Color>().handle().construct(MetaAny(1u)));
}

TEST(CoreModule, TwinsViewTheInstanceAndPlainMembersCopy) {
  initializeEngine();
  auto vec2 = MetaType::fromName("qor/math/vec2");
  glm::vec<2, float> v{1.0f, 2.0f};
  MetaAny instance = MetaAny::ref(v);
  MetaAny copy = vec2.getMember(HashedString("x")).getData().get(instance);
  MetaAny view = vec2.getByRefMember(HashedString("x")).getData().get(instance);
  // The copy is written after the view, so had it shared storage with v, v.x would end as 9 and
  // not 7.
  view.cast<float&>() = 7.0f;
  copy.cast<float&>() = 9.0f;
  EXPECT_EQ(v.x, 7.0f);

  // A read-only instance gives a read-only view.
  const glm::vec<2, float>& constV = v;
  MetaAny constInstance = MetaAny::constRef(constV);
  EXPECT_TRUE(vec2.getByRefMember(HashedString("x")).getData().get(constInstance).isConstRef());

  // Stepping into a nested record through its twin reaches the outer value.
  types::SpotColor spot{"Brand", {0.1f, 0.2f, 0.3f}, {}};
  MetaAny spotInstance = MetaAny::ref(spot);
  auto spotType = MetaType::fromName("qor/types/SpotColor");
  MetaAny rgbCopy = spotType.getMember(HashedString("rgbApproximation")).getData().get(spotInstance);
  EXPECT_TRUE(rgbCopy.isOwner());
  EXPECT_EQ(rgbCopy.cast<types::RGBColor>(), (types::RGBColor{0.1f, 0.2f, 0.3f}));
  MetaAny rgbView = spotType.getByRefMember(HashedString("rgbApproximation")).getData().get(spotInstance);
  auto rgbType = MetaType::fromName("qor/types/RGBColor");
  // rgbView refers to the record inside spot, so setting r on it changes spot itself to 0.9. The
  // same kind of set on rgbCopy below also succeeds but reaches just the copy: g in spot keeps
  // 0.2. Code that writes nested members must therefore step through twins.
  ASSERT_TRUE(rgbType.getMember(HashedString("r")).getData().set(rgbView, MetaAny(0.9f)));
  EXPECT_EQ(spot.rgbApproximation.r, 0.9f);
  ASSERT_TRUE(rgbType.getMember(HashedString("g")).getData().set(rgbCopy, MetaAny(0.8f)));
  EXPECT_EQ(spot.rgbApproximation.g, 0.2f);

  // The colour's tint: default 1, written through the twin, copied by the plain entry.
  Color color;
  MetaAny colorInstance = MetaAny::ref(color);
  auto colorType = MetaType::fromName("qor/types/Color");
  EXPECT_EQ(colorType.getMember(HashedString("tint")).getData().get(colorInstance).cast<float>(), 1.0f);
  colorType.getByRefMember(HashedString("tint")).getData().get(colorInstance).cast<float&>() = 0.5f;
  EXPECT_EQ(color.tint, 0.5f);
}

// Writing a member converts numbers to its type and refuses what does not
// convert, leaving the value as it was.
struct SetCase {
  const char* what;
  const char* typeName;
  // May carry the "#byRef" suffix, since the name is hashed as it stands and looked up among the
  // raw entries.
  const char* member;
  MetaAny value;
  bool stored;
  float expected;  // the member's value afterwards
};

TEST(CoreModule, SettingMembersConvertsNumbersAndRefusesOtherValues) {
  initializeEngine();
  const SetCase cases[] = {
      {"int into a float member", "qor/types/point2", "x", MetaAny(3), true, 3.0f},
      {"double into a float member", "qor/types/point2", "x", MetaAny(2.5), true, 2.5f},
      {"string into a float member", "qor/types/point2", "x", MetaAny(std::string("3")), false, 1.5f},
      {"int into a margin", "qor/types/OuterMargin2D", "bottom", MetaAny(5), true, 5.0f},
      {"string into a margin", "qor/types/OuterMargin2D", "bottom", MetaAny(std::string("5")), false, 1.5f},
      {"twin sets like the member", "qor/types/Size2", "height#byRef", MetaAny(4u), true, 4.0f},
  };
  for (const auto& c : cases) {
    // Every field starts at 1.5, so a refused write shows as 1.5 kept.
    types::Point2 point{1.5f, 1.5f};
    types::OuterMargin2D margin{1.5f, 1.5f, 1.5f, 1.5f};
    types::Size2 size{1.5f, 1.5f};
    MetaAny instance;
    // Points at the field the row's member names: x, bottom or height. A row for another member or
    // type needs its own branch here, since the last branch treats whatever is left as Size2.
    float* field = nullptr;
    const std::string typeName = c.typeName;
    if (typeName == "qor/types/point2") {
      instance = MetaAny::ref(point);
      field = &point.x;
    } else if (typeName == "qor/types/OuterMargin2D") {
      instance = MetaAny::ref(margin);
      field = &margin.bottom;
    } else {
      instance = MetaAny::ref(size);
      field = &size.height;
    }
    auto entry = MetaType::fromName(c.typeName).handle().data(ecs::hashName(c.member));
    ASSERT_TRUE(entry) << c.what;
    // set() reports a refusal by its return value. The field is compared as well, so a write that
    // returns false but still changes the value fails the test.
    EXPECT_EQ(entry.set(instance, c.value), c.stored) << c.what;
    EXPECT_EQ(*field, c.expected) << c.what;
  }

  // A number given for the colour space becomes the enumeration value.
  Color color;
  MetaAny colorInstance = MetaAny::ref(color);
  auto colorSpace = MetaType::fromType<Color>().getMember(HashedString("colorSpace")).getData();
  // The member's type is ColorSpace, not unsigned int, so this write depends on a conversion: 1 is
  // the number of CMYK.
  EXPECT_TRUE(colorSpace.set(colorInstance, MetaAny(1u)));
  EXPECT_EQ(color.colorSpace, ColorSpace::CMYK);
}

// Each enumeration with its values in registration order.
struct EnumCase {
  const char* name;
  MetaType type;
  // The position is that of the registered entry, the number is the enumerator's value, and the
  // two can differ: HorizontalTextAlignment goes from Center 2 to Auto 4, which is its fourth
  // entry.
  std::vector<std::pair<std::string, unsigned int>> values;
};

TEST(CoreModule, EnumerationsHaveTheirValuesConstructorAndConversion) {
  initializeEngine();
  const EnumCase cases[] = {
      {"qor/types/ColorSpace", MetaType::fromType<ColorSpace>(), {{"sRGB", 0}, {"CMYK", 1}, {"SpotColor", 2}}},
      {"qor/types/ContentFillMode",
       MetaType::fromType<types::ContentFillMode>(),
       {{"Crop", 0}, {"Cover", 1}, {"Contain", 2}}},
      {"qor/types/HorizontalContentFillAlignment",
       MetaType::fromType<types::HorizontalContentFillAlignment>(),
       {{"Left", 0}, {"Center", 1}, {"Right", 2}}},
      {"qor/types/VerticalContentFillAlignment",
       MetaType::fromType<types::VerticalContentFillAlignment>(),
       {{"Top", 0}, {"Center", 1}, {"Bottom", 2}}},
      {"qor/types/EditorRole",
       MetaType::fromType<core::EditorRole>(),
       {{"Creator", 0}, {"Adopter", 1}, {"Viewer", 2}, {"Presenter", 3}}},
      {"qor/types/DesignUnit",
       MetaType::fromType<types::DesignUnit>(),
       {{"Pixel", 0}, {"Millimeter", 1}, {"Inch", 2}}},
      {"qor/types/StackAxis",
       MetaType::fromType<types::StackAxis>(),
       {{"Horizontal", 0}, {"Vertical", 1}, {"Depth", 2}}},
      {"qor/types/HorizontalTextAlignment",
       MetaType::fromType<types::HorizontalTextAlignment>(),
       {{"Left", 0}, {"Right", 1}, {"Center", 2}, {"Auto", 4}}},
      {"qor/types/VerticalTextAlignment",
       MetaType::fromType<types::VerticalTextAlignment>(),
       {{"Top", 0}, {"Bottom", 1}, {"Center", 2}}},
      {"qor/types/ExifOrientation",
       MetaType::fromType<types::ExifOrientation>(),
       {{"Up", 0},
        {"Down", 1},
        {"Left", 2},
        {"Right", 3},
        {"UpMirrored", 4},
        {"DownMirrored", 5},
        {"LeftMirrored", 6},
        {"RightMirrored", 7}}},
  };
  const auto uintType = ecs::MetaContext::resolve<unsigned int>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(MetaType::fromName(c.name), c.type);
    EXPECT_EQ(c.type.getKind(), MetaTypeKind::Enum);
    auto entries = c.type.handle().data();
    // One entry per value and no twins, unlike records, where the count is doubled.
    ASSERT_EQ(entries.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      const auto& [name, number] = c.values[i];
      const auto& entry = entries[i];
      EXPECT_EQ(entry.id(), ecs::hashName(name)) << name;
      // Enumeration values are registered as constants of the type, which is why they can be read
      // with an empty instance and refuse set().
      EXPECT_TRUE(entry.isConst() && entry.isStatic()) << name;
      ASSERT_NE(entry.custom(), nullptr) << name;
      EXPECT_EQ(entry.custom()->size(), 2u) << name;
      EXPECT_EQ(nameOf(entry), name);
      EXPECT_TRUE(entry.custom()->at("_propsList").cast<std::vector<std::string>>().empty()) << name;

      // The entry reads its value whatever the instance, and refuses writes.
      MetaAny value = entry.get(MetaAny());
      ASSERT_EQ(MetaType(value.type()), c.type) << name;
      EXPECT_EQ(value.convertTo(uintType).cast<unsigned int>(), number) << name;
      // A valid instance of the right type, so the refusal below comes from the entry being
      // constant and not from a bad target.
      MetaAny target = c.type.handle().construct(MetaAny(0u));
      EXPECT_FALSE(entry.set(target, value)) << name;

      // The constructor from unsigned int gives the same value back.
      MetaAny made = c.type.handle().construct(MetaAny(number));
      ASSERT_TRUE(made) << name;
      EXPECT_EQ(made, value) << name;
    }
  }
}

TEST(CoreModule, EnumerationConstructorKeepsTheNumberCutToItsWidth) {
  initializeEngine();
  const auto uintType = ecs::MetaContext::resolve<unsigned int>();
  struct Case {
    const char* what;
    MetaType type;
    unsigned int number;
    unsigned int kept;
    const char* name;  // of the value with the kept number; none when no value has it
  };
  // An 8-bit enumeration keeps the number modulo 256: 258 - 256 = 2, which is SpotColor, and 300 -
  // 256 = 44, which no axis has. ExifOrientation is 32 bits wide and keeps 300. A number without a
  // name is still constructed, not refused.
  const Case cases[] = {
      {"past the 8-bit width", MetaType::fromType<ColorSpace>(), 258, 2, "SpotColor"},
      {"in range but unnamed", MetaType::fromType<ColorSpace>(), 7, 7, nullptr},
      {"the gap before Auto", MetaType::fromType<types::HorizontalTextAlignment>(), 3, 3, nullptr},
      {"unnamed 32-bit number", MetaType::fromType<types::ExifOrientation>(), 300, 300, nullptr},
      {"past the width of an axis", MetaType::fromType<types::StackAxis>(), 300, 44, nullptr},
      {"a named value", MetaType::fromType<types::StackAxis>(), 1, 1, "Vertical"},
  };
  for (const auto& c : cases) {
    MetaAny made = c.type.handle().construct(MetaAny(c.number));
    ASSERT_TRUE(made) << c.what;
    ASSERT_EQ(MetaType(made.type()), c.type) << c.what;
    EXPECT_EQ(made.convertTo(uintType).cast<unsigned int>(), c.kept) << c.what;
    // The names: only a number a value has finds one.
    std::string named = "none";
    // Matches by value, not by hash or index: each entry is read with an empty instance and
    // compared with the constructed value. With no match the name stays "none", as for 7 in
    // ColorSpace.
    for (const auto& entry : c.type.getMembers()) {
      if (MetaType::getMemberValue(entry, MetaAny()) == made) named = MetaType::getMemberName(entry);
    }
    EXPECT_EQ(named, c.name == nullptr ? "none" : c.name) << c.what;
  }
  // Writing a number into an enumeration member takes only the numbers of
  // its values.
  Color color;
  // CMYK is 1, so a change would show if 258 were cut to 2 and stored as SpotColor. Member writes
  // are stricter than the constructor: construct() accepts 258, set() refuses it.
  color.colorSpace = ColorSpace::CMYK;
  MetaAny instance = MetaAny::ref(color);
  auto colorSpace = MetaType::fromType<Color>().getMember(HashedString("colorSpace")).getData();
  EXPECT_FALSE(colorSpace.set(instance, MetaAny(258u)));
  EXPECT_EQ(color.colorSpace, ColorSpace::CMYK);
}

// A snapshot of everything the module registers: identifiers, entries in
// order and the contents of every attribute map.
struct Snapshot {
  std::vector<HashedString::hash_type> typeIds;
  std::vector<std::vector<HashedString::hash_type>> entryIds;
  std::vector<std::vector<std::string>> entryNames;
  // The number of attributes of each entry. Of their contents the snapshot compares the name
  // alone, through entryNames.
  std::vector<std::vector<std::size_t>> mapSizes;
  std::vector<std::size_t> registeredTypes;

  bool operator==(const Snapshot&) const = default;
};

Snapshot takeSnapshot() {
  Snapshot s;
  for (const auto& entry : coreNames()) {
    const auto& handle = entry.type.handle();
    s.typeIds.push_back(handle.id());
    std::vector<HashedString::hash_type> ids;
    std::vector<std::string> names;
    std::vector<std::size_t> sizes;
    for (const auto& data : handle.data()) {
      ids.push_back(data.id());
      names.push_back(nameOf(data));
      sizes.push_back(data.custom()->size());
    }
    s.entryIds.push_back(ids);
    s.entryNames.push_back(names);
    s.mapSizes.push_back(sizes);
  }
  // The size of the whole context, including types that other tests registered. Snapshots are
  // therefore comparable within one test, where a type added by the second initialisation shows as
  // a larger count.
  s.registeredTypes.push_back(ecs::MetaContext::types().size());
  return s;
}

TEST(CoreModule, ASecondEngineLeavesTheReflectionDataAsAfterTheFirst) {
  initializeEngine();
  const Snapshot first = takeSnapshot();
  initializeEngine();
  // Had the second initialisation appended, ColorSpace would now have 6 entries instead of 3 and
  // the comparison would fail.
  EXPECT_EQ(takeSnapshot(), first);
  // The constructor and the conversion of an enumeration are kept, not lost.
  auto made = MetaType::fromType<ColorSpace>().handle().construct(MetaAny(2u));
  // The snapshot holds no constructors or conversions, so these are exercised separately: 2 to
  // SpotColor and back to 2.
  ASSERT_TRUE(made);
  EXPECT_EQ(made.cast<ColorSpace>(), ColorSpace::SpotColor);
  EXPECT_EQ(MetaAny(ColorSpace::SpotColor).convertTo(ecs::MetaContext::resolve<unsigned int>()).cast<unsigned int>(),
            2u);
}

// DesignUnit has one reflection name at a time. Registering it under another name moves it: the
// old name stops resolving, while the type, its values and its construction from a number stay.
TEST(CoreModule, DesignUnitMovesToTheNameAnEngineFacadeGivesIt) {
  using types::DesignUnit;
  auto registerForFacade = [] {
    MetaEnum<DesignUnit>("DesignUnit")
        .value<DesignUnit::Pixel>("Pixel")
        .value<DesignUnit::Millimeter>("Millimeter")
        .value<DesignUnit::Inch>("Inch");
  };
  const auto designUnit = MetaType::fromType<DesignUnit>();
  initializeEngine();
  EXPECT_EQ(MetaType::fromName("qor/types/DesignUnit"), designUnit);
  EXPECT_FALSE(MetaType::fromName("DesignUnit"));

  for (int engine = 0; engine < 2; ++engine) {
    SCOPED_TRACE(engine);
    // The first round uses the engine initialised above. The second starts another, which
    // registers the module's name again, and then the facade must move the type away once more.
    if (engine > 0) initializeEngine();
    registerForFacade();
    EXPECT_EQ(MetaType::fromName("DesignUnit"), designUnit);
    EXPECT_FALSE(MetaType::fromName("qor/types/DesignUnit"));
    // Three values again and not six: the facade's registration replaces the module's entries.
    EXPECT_EQ(designUnit.handle().data().size(), 3u);
    const std::pair<const char*, DesignUnit> values[] = {
        {"Pixel", DesignUnit::Pixel}, {"Millimeter", DesignUnit::Millimeter}, {"Inch", DesignUnit::Inch}};
    for (const auto& [name, value] : values) {
      EXPECT_EQ(designUnit.getMember(HashedString(name)).getData().get(MetaAny()).cast<DesignUnit>(), value);
    }
    // The facade's registration lists values only, yet construction from an unsigned number still
    // works afterwards, here 2 giving Inch.
    MetaAny inch = designUnit.handle().construct(MetaAny(2u));
    ASSERT_TRUE(inch);
    EXPECT_EQ(inch.cast<DesignUnit>(), DesignUnit::Inch);
  }
}

}  // namespace
}  // namespace qor::reflection
