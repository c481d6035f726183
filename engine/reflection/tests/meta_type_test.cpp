/*
 * Checks the reflection layer below key paths: looking types up, classifying them, listing members
 * and their twins, calling functions, and registering records and enumerations. Types are
 * registered in a registry shared by the whole process, so a registration outlives its test. Tests
 * that need Point or Space register them again at the start, which lets each run alone and relies
 * on repeated registration being harmless. Lookups that find nothing give empty handles or error
 * results, and the tests check those next to the successful ones.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/reflection/meta_registration.h"
#include "engine/reflection/reflection_utils.h"

namespace qor::reflection {
namespace {

// The namespace and struct name are part of the text NamesAndLookupByName expects, so renaming or
// moving this type breaks that test.
struct Point {
  float x = 0;
  float y = 0;
};

// The 8-bit width matters: the conversion test expects larger numbers to be cut to it.
enum class Space : std::uint8_t { Rgb = 0, Cmyk = 1, Spot = 2 };
// The 32-bit counterpart of Space, for which a number above 255 must survive whole.
enum class Wide : std::uint32_t { Up = 0, Down = 7 };

// Only y gets attributes, so x serves as the case of a member with an empty attribute list.
void registerPoint() {
  MetaRecord<Point>("test/point").member<&Point::x>("x").member<&Point::y>("y", {{"min", 5}, {"max", 50}});
}

// The registered texts differ from the enumerator names, so lookups must use "CMYK" and not
// "Cmyk".
void registerSpace() {
  MetaEnum<Space>("test/Space").value<Space::Rgb>("sRGB").value<Space::Cmyk>("CMYK").value<Space::Spot>("SpotColor");
}

TEST(MetaType, NamesAndLookupByName) {
  registerPoint();
  auto type = MetaType::fromName("test/point");
  ASSERT_TRUE(type);
  EXPECT_EQ(type, MetaType::fromType<Point>());
  EXPECT_FALSE(MetaType::fromName("test/Point"));  // names are case-sensitive
  // The name comes from the type itself, not from the registration name.
  EXPECT_EQ(type.getName().value(), "qor/reflection/{anonymous}/Point");
  // The name a type reports is not a lookup key; only the registered one finds it.
  EXPECT_FALSE(MetaType::fromName(type.getName().value()));

  // An unknown name gives an empty handle and no error. The failure appears only when the name is
  // asked for, while the member list is simply empty.
  auto empty = MetaType::fromName("test/nothing");
  EXPECT_FALSE(empty);
  auto name = empty.getName();
  ASSERT_FALSE(name.hasValue());
  EXPECT_EQ(name.error().id(), "UTILS.META_TYPE_INVALID");
  EXPECT_EQ(name.error().getMessage(), "Not a valid type, no name available.\n");
  EXPECT_TRUE(empty.getMembers().empty());
}

TEST(MetaType, KindOfEachTypeFamily) {
  struct Case {
    const char* what;
    MetaType type;
    MetaTypeKind kind;
  };
  // std::string counts as a record and not as a sequence, and std::array is a sequence while a C
  // array has a kind of its own. A pointer and an empty handle share Other, so that kind does not
  // prove that a type is present.
  const Case cases[] = {
      {"record", MetaType::fromType<Point>(), MetaTypeKind::Record},
      {"string is a record", MetaType::fromType<std::string>(), MetaTypeKind::Record},
      {"vector", MetaType::fromType<std::vector<float>>(), MetaTypeKind::SequenceContainer},
      {"array of std", MetaType::fromType<std::array<int, 3>>(), MetaTypeKind::SequenceContainer},
      {"map", MetaType::fromType<std::map<std::string, int>>(), MetaTypeKind::AssociativeContainer},
      {"set", MetaType::fromType<std::set<int>>(), MetaTypeKind::AssociativeContainer},
      {"C array", MetaType::fromType<float[4]>(), MetaTypeKind::Array},
      {"enum", MetaType::fromType<Space>(), MetaTypeKind::Enum},
      {"void", MetaType::fromType<void>(), MetaTypeKind::Void},
      {"int", MetaType::fromType<int>(), MetaTypeKind::Arithmetic},
      {"bool", MetaType::fromType<bool>(), MetaTypeKind::Arithmetic},
      {"pointer", MetaType::fromType<int*>(), MetaTypeKind::Other},
      {"empty handle", MetaType(), MetaTypeKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type.getKind(), c.kind) << c.what;
}

TEST(MetaType, MembersTwinsAndAttributes) {
  registerPoint();
  auto type = MetaType::fromType<Point>();
  auto members = type.getMembers();
  // Each member also has a twin, but the list leaves twins out, so two members give 2 and not 4.
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(MetaType::getMemberName(members[0]), "x");
  EXPECT_EQ(MetaType::getMemberName(members[1]), "y");
  EXPECT_FALSE(members[0].isReference());
  EXPECT_FALSE(members[0].hasAttribute("isReference"));
  EXPECT_TRUE(members[1].hasAttribute("min"));
  EXPECT_EQ(members[1].getAttributes()->at("max").cast<int>(), 50);
  // "_propsList" holds the names of the attributes given at registration, in their order. For x,
  // which got none, the list is present but empty.
  EXPECT_EQ(members[1].getAttributes()->at("_propsList").cast<std::vector<std::string>>(),
            (std::vector<std::string>{"min", "max"}));
  EXPECT_TRUE(members[0].getAttributes()->at("_propsList").cast<std::vector<std::string>>().empty());

  // The lookup takes the identifier of the plain member. The twin it returns is stored under
  // "x#byRef" yet reports the name "x", so callers don't see the suffix in names.
  auto twin = type.getByRefMember(HashedString("x"));
  ASSERT_TRUE(twin);
  EXPECT_TRUE(twin.isReference());
  EXPECT_EQ(MetaType::getMemberName(twin), "x");
  EXPECT_EQ(twin.getData().id(), HashedString("x#byRef").value());
  EXPECT_FALSE(type.getByRefMember(HashedString("nothing")));

  // Reading the twin gives a view, the plain member a copy.
  Point p{1, 2};
  // The view writes 9 into p itself. The copy taken below is then set to 3, and p.x staying 9
  // proves that it is separate.
  MetaAny view = MetaType::getMemberValue(twin, MetaAny::ref(p));
  view.cast<float&>() = 9;
  EXPECT_EQ(p.x, 9);
  MetaAny copy = MetaType::getMemberValue(members[0], MetaAny::ref(p));
  copy.cast<float&>() = 3;
  EXPECT_EQ(p.x, 9);
  // A view of a temporary instance is not handed out.
  EXPECT_TRUE(MetaType::getMemberValue(twin, MetaAny(p)).isOwner());
}

struct Unnamed {
  int a = 0;
  int b = 0;
};

TEST(MetaType, MemberWithoutTwinOrName) {
  // Registering through ecs::meta directly adds neither a name attribute nor a twin. a has no
  // attributes at all, while b has a "name" that holds the number 12; both must fall back to
  // "not-reflected".
  ecs::meta<Unnamed>()
      .data<&Unnamed::a>("a")
      .data<&Unnamed::b>("b")
      .custom({{"name", 12}});  // not a text
  auto type = MetaType::fromType<Unnamed>();
  auto a = type.getMember(HashedString("a"));
  ASSERT_TRUE(a);
  EXPECT_EQ(MetaType::getMemberName(a), "not-reflected");
  EXPECT_EQ(MetaType::getMemberName(type.getMember(HashedString("b"))), "not-reflected");
  EXPECT_FALSE(a.hasAttribute("name"));
  EXPECT_FALSE(a.isReference());
  EXPECT_FALSE(type.getByRefMember(HashedString("a")));
}

// Every twin the lookup by identifier finds is the one registered under
// the member's name and the suffix, in every type registered so far.
TEST(MetaType, TwinLookupByIdentifierFindsTheTwinOfTheMembersName) {
  // Guarantees two twins even if this test runs alone; otherwise the loop might check nothing and
  // still pass.
  registerPoint();
  std::size_t twins = 0;
  for (const ecs::MetaTypeHandle& handle : ecs::MetaContext::types()) {
    const MetaType type(handle);
    for (const MetaTypeMember& member : type.getMembers()) {
      const ecs::IdType id = member.getData().id();
      // Builds the twin's identifier the long way, from the name and the suffix, to compare with
      // the direct lookup. For a member without twin both lookups must come back empty.
      const ecs::MetaDataHandle byName =
          handle.data(ecs::hashName(MetaType::getMemberName(member) + std::string(kByRefSuffix)));
      const MetaTypeMember twin = type.getByRefMember(id);
      EXPECT_EQ(twin.getData().id(), byName.id()) << MetaType::getMemberName(member);
      twins += twin.isValid() ? 1 : 0;
    }
  }
  // A lower bound, because tests that ran earlier in the same process may have registered more
  // types with twins.
  EXPECT_GE(twins, 2u);
}

struct Tool {};

// The product is cut towards zero; 4 and 2.5 give exactly 10, so the test does not depend on
// rounding.
int scale(int value, float factor) { return static_cast<int>(value * factor); }

TEST(MetaFunction, FindAndInvoke) {
  // custom() applies to the entry registered just before it, so only "named" has a name and
  // "scale" has none.
  ecs::meta<Tool>()
      .func<&scale>("scale")
      .func("named", [](int v) { return v; })
      .custom({{"name", std::string("named")}});
  auto type = MetaType::fromType<Tool>();

  auto missing = type.getFunction(HashedString("nope"));
  ASSERT_FALSE(missing.hasValue());
  EXPECT_EQ(missing.error().id(), "UTILS.META_TYPE_FUNCTION_UNKNOWN");

  auto fn = type.getFunction(HashedString("scale"));
  ASSERT_TRUE(fn.hasValue());
  // A free function needs no object, so the instance is empty.
  auto result = fn.value().invoke(MetaAny(), 4, 2.5f);
  ASSERT_TRUE(result.hasValue());
  EXPECT_EQ(result.value().cast<int>(), 10);

  // A missing argument gives an error result and no call. The message says "<unknown>" because
  // this function was registered without a name attribute.
  auto tooFew = fn.value().invoke(MetaAny(), 4);
  ASSERT_FALSE(tooFew.hasValue());
  EXPECT_EQ(tooFew.error().id(), "UTILS.META_TYPE_INVOKE_FAILED");
  EXPECT_EQ(tooFew.error().getMessage(), "Could not invoke <unknown>.\n");

  // Text does not convert to the int parameter, so the call is refused; this time the message can
  // name the function.
  auto badArg = type.getFunction(HashedString("named")).value().invoke(MetaAny(), std::string("x"));
  ASSERT_FALSE(badArg.hasValue());
  EXPECT_EQ(badArg.error().getMessage(), "Could not invoke named.\n");
}

TEST(MetaEnum, ValuesConstructorAndConversion) {
  registerSpace();
  auto type = MetaType::fromName("test/Space");
  ASSERT_EQ(type, MetaType::fromType<Space>());
  auto cmyk = type.getMember(HashedString("CMYK"));
  ASSERT_TRUE(cmyk);
  // An enumeration value belongs to no object, so it is read with an empty instance.
  EXPECT_EQ(MetaType::getMemberValue(cmyk, MetaAny()).cast<Space>(), Space::Cmyk);
  EXPECT_EQ(cmyk.getAttributes()->size(), 2u);  // "name" and "_propsList"
  EXPECT_FALSE(cmyk.hasAttribute("isReference"));
  Space s = Space::Rgb;
  MetaAny instance = MetaAny::ref(s);
  // Enumeration values are constants: setting one fails even on a writable instance, and s keeps
  // its value.
  EXPECT_FALSE(cmyk.getData().set(instance, MetaAny(Space::Cmyk)));
  EXPECT_EQ(s, Space::Rgb);

  struct Case {
    unsigned int number;
    unsigned int kept;
  };
  // The number is kept, cut to the 8-bit width, whether a value names it
  // or not.
  const Case cases[] = {{0, 0}, {2, 2}, {7, 7}, {258, 2}, {256, 0}, {0xffffffffu, 255}};
  for (const auto& c : cases) {
    MetaAny made = type.handle().construct(c.number);
    ASSERT_TRUE(made) << c.number;
    EXPECT_EQ(static_cast<unsigned int>(made.cast<Space>()), c.kept) << c.number;
    // Converting back gives the number after the cut, so 258 comes back as 2.
    EXPECT_EQ(made.convertTo(ecs::MetaContext::resolve<unsigned int>()).cast<unsigned int>(), c.kept) << c.number;
  }
  // A value that is no unsigned number constructs nothing.
  EXPECT_FALSE(type.handle().construct(std::string("2")));
  MetaAny spot(Space::Spot);
  EXPECT_EQ(spot.convertTo(ecs::MetaContext::resolve<unsigned int>()).cast<unsigned int>(), 2u);

  // Names map to values through the member identifiers, in registration order.
  std::vector<std::string> names;
  for (const auto& m : type.getMembers()) names.push_back(MetaType::getMemberName(m));
  EXPECT_EQ(names, (std::vector<std::string>{"sRGB", "CMYK", "SpotColor"}));
}

TEST(MetaEnum, WideEnumerationKeepsAllBits) {
  MetaEnum<Wide>("test/Wide").value<Wide::Up>("Up").value<Wide::Down>("Down");
  auto type = MetaType::fromType<Wide>();
  EXPECT_EQ(type.handle().construct(7u).cast<Wide>(), Wide::Down);
  // 7 + 256 stays 263. Cut to 8 bits it would become 7 and pass for Down.
  EXPECT_EQ(static_cast<std::uint32_t>(type.handle().construct(7u + 256u).cast<Wide>()), 263u);
}

// Used by one test only, because that test changes its identifier and would disturb lookups by
// name elsewhere.
enum class Unit : std::uint8_t { Pixel = 0, Inch = 2 };

TEST(MetaEnum, RegisteringAgainUnderANewNameMovesTheIdentifier) {
  auto registerUnit = [](const std::string& name) {
    MetaEnum<Unit>(name).value<Unit::Pixel>("Pixel").value<Unit::Inch>("Inch");
  };
  registerUnit("test/Unit");
  registerUnit("test/Unit");  // same name: nothing changes
  auto type = MetaType::fromType<Unit>();
  EXPECT_EQ(MetaType::fromName("test/Unit"), type);
  EXPECT_EQ(type.getMembers().size(), 2u);
  // The type now answers to the new name and the old one finds nothing. The member count stays 2
  // and the constructor still works, so only the identifier has moved.
  registerUnit("Unit");
  EXPECT_EQ(MetaType::fromName("Unit"), type);
  EXPECT_FALSE(MetaType::fromName("test/Unit"));
  EXPECT_EQ(type.getMembers().size(), 2u);
  EXPECT_EQ(type.handle().construct(2u).cast<Unit>(), Unit::Inch);
}

struct Taken {
  int v = 0;
};

TEST(MetaRecord, TakenIdentifierLeavesTheDefaultOne) {
  // Has to come first, since the identifier stays with the type that claimed it first.
  registerPoint();
  MetaRecord<Taken>("test/point").member<&Taken::v>("v");
  EXPECT_EQ(MetaType::fromName("test/point"), MetaType::fromType<Point>());
  auto taken = MetaType::fromType<Taken>();
  // The refused name leaves Taken under the hash of its own type name, and its member is
  // registered all the same.
  EXPECT_EQ(taken.handle().id(), ecs::hashName(ecs::typeName<Taken>()));
  EXPECT_EQ(taken.getMembers().size(), 1u);
  // Registering the record again keeps its identifier, members and maps.
  registerPoint();
  registerPoint();
  auto point = MetaType::fromType<Point>();
  // x, y and their two twins make 4 entries, and after three registrations in this test there are
  // still 4.
  EXPECT_EQ(point.handle().data().size(), 4u);
  EXPECT_EQ(MetaType::fromName("test/point"), point);
}

struct CropValue {
  float scale = 1;
};

TEST(ReflectionUtils, PropertyTypes) {
  registerSpace();
  struct Case {
    const char* what;
    MetaType type;
    std::optional<PropertyType> expected;
  };
  // std::string has the kind Record just like CropValue, so it must be told apart by type to
  // become String. Being arithmetic is not enough either: int is supported and unsigned int is
  // not.
  const Case cases[] = {
      {"bool", MetaType::fromType<bool>(), PropertyType::Bool},
      {"int", MetaType::fromType<int>(), PropertyType::Int},
      {"float", MetaType::fromType<float>(), PropertyType::Float},
      {"double", MetaType::fromType<double>(), PropertyType::Double},
      {"string", MetaType::fromType<std::string>(), PropertyType::String},
      {"enum", MetaType::fromType<Space>(), PropertyType::Enum},
      {"record", MetaType::fromType<CropValue>(), PropertyType::Struct},
      {"vector of float", MetaType::fromType<std::vector<float>>(), std::nullopt},
      {"unsigned", MetaType::fromType<unsigned int>(), std::nullopt},
      {"empty handle", MetaType(), std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = ReflectionUtils::metaTypeToPropertyType(c.type);
    if (c.expected) {
      ASSERT_TRUE(result.hasValue()) << c.what;
      EXPECT_EQ(result.value(), *c.expected) << c.what;
    } else {
      ASSERT_FALSE(result.hasValue()) << c.what;
      EXPECT_EQ(result.error().id(), "UTILS.REFLECTION_UNSUPPORTED_TYPE") << c.what;
    }
  }
  // SourceSet is not the expected result for any type above, so its name is checked on its own.
  EXPECT_EQ(propertyTypeName(PropertyType::SourceSet), "SourceSet");
}

}  // namespace
}  // namespace qor::reflection
