/*
 * Exercises reading, writing and type lookup by slash-separated key paths against one Crop object
 * that holds a case for each way a path can go. The fixture registers the types before each test,
 * then hands out a reference to its own crop, so a successful write shows up in that object. Reads
 * give back copies, while writes have to reach the object through by-reference twins, and a member
 * registered without a twin blocks a write path at that point. Failed calls are judged by error id
 * and parameters, and most also by checking that crop was left as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/reflection/meta_registration.h"
#include "engine/reflection/reflection_utils.h"

namespace qor::reflection {
namespace {

// Both members start at the same value, so a wildcard read of an untouched Vec succeeds with 0.5.
// Tests that need a mismatch have to change one of them first.
struct Vec {
  float x = 0.5f;
  float y = 0.5f;
};
// The two members hold the same number in different types, so a wildcard over them can fail on the
// type alone and not on the value.
struct Mixed {
  float f = 1;
  int i = 1;
};
struct Empty {};
// Registration order a, b, c matters: a wildcard write reaches a before b refuses, and c only
// after it.
struct Guarded {
  int a = 0;
  int b = 0;
  int c = 0;
};
struct Base {
  int id = 7;
};
// Reached through a copy (no twin), its vector through a view (a twin).
struct Nest {
  Vec v;
};
// Root of the key paths. copyOnly and nest are registered without a twin, so paths through them
// can be read but not written.
struct Crop : Base {
  Vec translation;
  Vec copyOnly;
  Mixed mixed;
  Empty empty;
  Guarded guarded;
  float scale = 1;
  std::string label;
  Nest nest;
};

// member() registers a plain entry and a by-reference twin, while data() on the factory registers
// the plain entry alone. Which of the two a line uses therefore decides whether a write can pass
// through that member.
void registerTypes() {
  MetaRecord<Vec>("test/kp/Vec").member<&Vec::x>("x").member<&Vec::y>("y");
  MetaRecord<Mixed>("test/kp/Mixed").member<&Mixed::f>("f").member<&Mixed::i>("i");
  MetaRecord<Empty>("test/kp/Empty");
  // "b" refuses values above 10, so a wildcard write stops there.
  MetaRecord<Guarded> guarded("test/kp/Guarded");
  guarded.member<&Guarded::a>("a");
  guarded.factory()
      .data(
          HashedString("b"), [](const Guarded& g) { return g.b; },
          [](Guarded& g, int v) {
            // Returning before the assignment keeps the old value of b, and the false result is
            // what the write sees as a refusal. With 11 the test is true, so b stays 0.
            if (v > 10) return false;
            g.b = v;
            return true;
          })
      .custom(makeAttributeMap("b", {}));
  guarded.member<&Guarded::c>("c");
  MetaRecord<Base>("test/kp/Base").member<&Base::id>("id");
  MetaRecord<Nest>("test/kp/Nest").member<&Nest::v>("v");
  MetaRecord<Crop> crop("test/kp/Crop");
  // Naming Base here is what lets the path "id" resolve on a Crop.
  crop.base<Base>().member<&Crop::translation>("translation");
  // The factory call takes only the hashed identifier, so the readable name is passed to the
  // attribute map by hand.
  crop.factory().data<&Crop::copyOnly>(HashedString("copyOnly")).custom(makeAttributeMap("copyOnly", {}));
  crop.member<&Crop::mixed>("mixed")
      .member<&Crop::empty>("empty")
      .member<&Crop::guarded>("guarded")
      .member<&Crop::scale>("scale")
      .member<&Crop::label>("label");
  crop.factory().data<&Crop::nest>(HashedString("nest")).custom(makeAttributeMap("nest", {}));
}

// GoogleTest builds a new fixture for each test, so crop starts from its defaults and no write
// carries over to the next test. The type registrations do carry over.
class KeyPath : public ::testing::Test {
 protected:
  // Repeats the registration before each test, so registering a type again must not add members or
  // change its identifier.
  void SetUp() override { registerTypes(); }

  // Takes the first entry without checking that there is one, so call it on a failed result only.
  // The parameter must hold a string.
  static std::string param(const Error& error, const char* key) {
    return std::get<std::string>(error.entries()[0].info.params.at(key));
  }
  static std::string nameOf(MetaType type) { return type.getName().value(); }

  Crop crop;
  // Refers to crop and does not copy it. With a copy, the write tests would change a temporary and
  // their checks on crop would fail.
  MetaAny instance() { return MetaAny::ref(crop); }
};

TEST_F(KeyPath, ReadsNestedMembersAsCopies) {
  crop.translation.x = 3;
  auto value = ReflectionUtils::getValueByKeyPath("translation/x", instance());
  ASSERT_TRUE(value.hasValue());
  EXPECT_TRUE(value.value().isOwner());
  EXPECT_FLOAT_EQ(value.value().cast<float>(), 3);
  // The result owns its float, so writing 8 into it must leave the 3 in crop alone.
  value.value().cast<float&>() = 8;
  EXPECT_FLOAT_EQ(crop.translation.x, 3);

  // A member without twin is read through a copy; a base member is found.
  crop.copyOnly.y = 4;
  EXPECT_FLOAT_EQ(ReflectionUtils::getValueByKeyPath("copyOnly/y", instance()).value().cast<float>(), 4);
  EXPECT_EQ(ReflectionUtils::getValueByKeyPath("id", instance()).value().cast<int>(), 7);

  // A view made along the way into a copy made before it reads the copy.
  crop.nest.v = {5, 6};
  // nest has no twin and is copied, then v is viewed inside that copy, and y is read from the
  // view. The value set above as {5, 6} gives 6 here, and 5 for x on the next line.
  EXPECT_FLOAT_EQ(ReflectionUtils::getValueByKeyPath("nest/v/y", instance()).value().cast<float>(), 6);
  EXPECT_FLOAT_EQ(ReflectionUtils::getValueByKeyPath("nest/v", instance()).value().cast<Vec>().x, 5);

  // An empty key path copies the whole value.
  auto whole = ReflectionUtils::getValueByKeyPath("", instance());
  ASSERT_TRUE(whole.hasValue());
  // Changing the scale to 9 in the returned Crop while crop keeps 1 shows that the two share no
  // storage.
  whole.value().cast<Crop&>().scale = 9;
  EXPECT_FLOAT_EQ(crop.scale, 1);
  EXPECT_FLOAT_EQ(whole.value().cast<Crop>().scale, 9);
}

TEST_F(KeyPath, WritesThroughTwinsIntoTheObject) {
  // The twin of translation gives a view into crop, so setting x on that view changes the real
  // object.
  ASSERT_TRUE(ReflectionUtils::setValueByKeyPath("translation/x", instance(), MetaAny(2)).hasValue());
  EXPECT_FLOAT_EQ(crop.translation.x, 2);  // the int was converted
  ASSERT_TRUE(ReflectionUtils::setValueByKeyPath("label", instance(), MetaAny(std::string("hi"))).hasValue());
  EXPECT_EQ(crop.label, "hi");
  ASSERT_TRUE(ReflectionUtils::setValueByKeyPath("id", instance(), MetaAny(3)).hasValue());
  EXPECT_EQ(crop.id, 3);

  // Text cannot be converted to float, so the write is refused and scale keeps 1. The "type"
  // parameter names Crop, which holds the member, and not the member's own float type.
  auto failed = ReflectionUtils::setValueByKeyPath("scale", instance(), MetaAny(std::string("big")));
  ASSERT_FALSE(failed.hasValue());
  EXPECT_EQ(failed.error().id(), "UTILS.REFLECTION_SET_MEMBER_FAILED");
  EXPECT_EQ(param(failed.error(), "member"), "scale");
  EXPECT_EQ(param(failed.error(), "type"), nameOf(MetaType::fromType<Crop>()));
  EXPECT_FLOAT_EQ(crop.scale, 1);

  // A read-only instance cannot be written.
  const Crop& constCrop = crop;
  // The value and path would be fine on a writable instance; only the const reference makes this
  // fail, and y keeps its default.
  auto readOnly = ReflectionUtils::setValueByKeyPath("translation/y", MetaAny::constRef(constCrop), MetaAny(1.f));
  ASSERT_FALSE(readOnly.hasValue());
  EXPECT_EQ(readOnly.error().id(), "UTILS.REFLECTION_SET_MEMBER_FAILED");
  EXPECT_FLOAT_EQ(crop.translation.y, 0.5f);
}

// A wildcard read returns a single value, which exists only if the members agree in type and
// value.
TEST_F(KeyPath, WildcardRead) {
  auto same = ReflectionUtils::getValueByKeyPath("translation/*", instance());
  ASSERT_TRUE(same.hasValue());
  EXPECT_FLOAT_EQ(same.value().cast<float>(), 0.5f);

  // x is still 0.5 and y is now 1, so no single value stands for both. The error names the two
  // members that differ.
  crop.translation.y = 1;
  auto differ = ReflectionUtils::getValueByKeyPath("translation/*", instance());
  ASSERT_FALSE(differ.hasValue());
  EXPECT_EQ(differ.error().id(), "UTILS.REFLECTION_WILDCARD_VALUE_MISMATCH");
  EXPECT_EQ(param(differ.error(), "lhs"), "x");
  EXPECT_EQ(param(differ.error(), "rhs"), "y");

  // f and i are both 1, yet the read fails with the type error, so equal numbers do not make up
  // for different types.
  auto types = ReflectionUtils::getValueByKeyPath("mixed/*", instance());
  ASSERT_FALSE(types.hasValue());
  EXPECT_EQ(types.error().id(), "UTILS.REFLECTION_WILDCARD_TYPE_MISMATCH");
  EXPECT_EQ(param(types.error(), "rhs"), "i");

  auto none = ReflectionUtils::getValueByKeyPath("empty/*", instance());
  ASSERT_FALSE(none.hasValue());
  EXPECT_EQ(none.error().id(), "UTILS.REFLECTION_NO_MEMBERS_FOR_PREFIX");
  EXPECT_EQ(param(none.error(), "member"), "empty");
}

TEST_F(KeyPath, WildcardWrite) {
  ASSERT_TRUE(ReflectionUtils::setValueByKeyPath("translation/*", instance(), MetaAny(2)).hasValue());
  EXPECT_FLOAT_EQ(crop.translation.x, 2);
  EXPECT_FLOAT_EQ(crop.translation.y, 2);

  // "*" alone writes the members of the instance itself.
  Vec vec;
  // A write accepts a lone "*", whereas a read rejects it as ReadErrors shows. The double 4.0 is
  // converted for each float member.
  ASSERT_TRUE(ReflectionUtils::setValueByKeyPath("*", MetaAny::ref(vec), MetaAny(4.0)).hasValue());
  EXPECT_FLOAT_EQ(vec.x, 4);
  EXPECT_FLOAT_EQ(vec.y, 4);

  // The int 3 could be converted for either member, but a wildcard write also demands that the
  // members share one type.
  auto mixed = ReflectionUtils::setValueByKeyPath("mixed/*", instance(), MetaAny(3));
  ASSERT_FALSE(mixed.hasValue());
  EXPECT_EQ(mixed.error().id(), "UTILS.REFLECTION_SET_WILDCARD_TYPE_MISMATCH");
  EXPECT_EQ(param(mixed.error(), "lhs"), "f");
  EXPECT_EQ(param(mixed.error(), "rhs"), "i");
  EXPECT_EQ(param(mixed.error(), "lhsType"), "float");
  EXPECT_EQ(param(mixed.error(), "rhsType"), "int");
  EXPECT_FLOAT_EQ(crop.mixed.f, 1);  // checked before anything is written

  // The write error names the type without members, while the read of the same path names the
  // member "empty".
  auto empty = ReflectionUtils::setValueByKeyPath("empty/*", instance(), MetaAny(3));
  ASSERT_FALSE(empty.hasValue());
  EXPECT_EQ(empty.error().id(), "UTILS.REFLECTION_TYPE_NO_MEMBERS");
  EXPECT_EQ(param(empty.error(), "type"), nameOf(MetaType::fromType<Empty>()));

  // A refused write stops the walk; earlier writes stay made.
  auto partial = ReflectionUtils::setValueByKeyPath("guarded/*", instance(), MetaAny(11));
  ASSERT_FALSE(partial.hasValue());
  EXPECT_EQ(partial.error().id(), "UTILS.REFLECTION_WILDCARD_SET_PARTIAL");
  EXPECT_EQ(crop.guarded.a, 11);
  EXPECT_EQ(crop.guarded.b, 0);
  EXPECT_EQ(crop.guarded.c, 0);
}

TEST_F(KeyPath, ReadErrors) {
  struct Case {
    const char* path;
    const char* id;
    const char* member;  // nullptr: not checked
    const char* prefix;
  };
  // "prefix" is the part of the path already walked, with its trailing slash, and "member" is the
  // piece that failed. "scale/" therefore fails on an empty piece after "scale/", while "a//b"
  // fails at "a" before its gap is reached.
  const Case cases[] = {
      {"*", "UTILS.REFLECTION_WILDCARD_NOT_TAIL", nullptr, nullptr},
      {"translation/*/x", "UTILS.REFLECTION_WILDCARD_NOT_TAIL", nullptr, nullptr},
      {"scale/", "UTILS.REFLECTION_MEMBER_TYPE_NOT_REFLECTED", "", "scale/"},
      {"nothing", "UTILS.REFLECTION_MEMBER_TYPE_NOT_REFLECTED", "nothing", ""},
      {"translation/z", "UTILS.REFLECTION_MEMBER_TYPE_NOT_REFLECTED", "z", "translation/"},
      {"a//b", "UTILS.REFLECTION_MEMBER_TYPE_NOT_REFLECTED", "a", ""},
      {"Translation/x", "UTILS.REFLECTION_MEMBER_TYPE_NOT_REFLECTED", "Translation", ""},
  };
  for (const auto& c : cases) {
    auto result = ReflectionUtils::getValueByKeyPath(c.path, instance());
    ASSERT_FALSE(result.hasValue()) << c.path;
    EXPECT_EQ(result.error().id(), c.id) << c.path;
    if (c.member) {
      EXPECT_EQ(param(result.error(), "member"), c.member) << c.path;
    }
    if (c.prefix) {
      EXPECT_EQ(param(result.error(), "prefix"), c.prefix) << c.path;
    }
  }
  // The type named is the last piece of the root type's name.
  auto missing = ReflectionUtils::getValueByKeyPath("translation/z", instance());
  EXPECT_EQ(param(missing.error(), "type"), "Crop");
  EXPECT_EQ(param(missing.error(), "members"), "\"x\", \"y\"");
}

TEST_F(KeyPath, WriteErrors) {
  struct Case {
    const char* path;
    const char* id;
    const char* member;
    const char* prefix;
  };
  // A bad last piece gives the missing-member id, and the empty path counts as an empty last
  // piece, unlike in a read. Before the last piece, a known member without twin and an unknown
  // piece give different ids.
  const Case cases[] = {
      {"", "UTILS.REFLECTION_KEY_PATH_MEMBER_MISSING", "", ""},
      {"translation/z", "UTILS.REFLECTION_KEY_PATH_MEMBER_MISSING", "z", "translation/"},
      {"copyOnly/x", "UTILS.REFLECTION_MEMBER_TYPE_NOT_REFLECTED", "copyOnly", ""},
      {"nothing/x", "UTILS.REFLECTION_MEMBER_NOT_ACCESSIBLE_BY_REF", "nothing", ""},
      {"translation/*/x", "UTILS.REFLECTION_MEMBER_NOT_ACCESSIBLE_BY_REF", "*", "translation/"},
      {"translation//x", "UTILS.REFLECTION_MEMBER_NOT_ACCESSIBLE_BY_REF", "", "translation/"},
  };
  for (const auto& c : cases) {
    // crop is shared by the rows, so a snapshot per row ties a stray write to the path that caused
    // it.
    Crop before = crop;
    auto result = ReflectionUtils::setValueByKeyPath(c.path, instance(), MetaAny(1));
    ASSERT_FALSE(result.hasValue()) << c.path;
    EXPECT_EQ(result.error().id(), c.id) << c.path;
    EXPECT_EQ(param(result.error(), "member"), c.member) << c.path;
    EXPECT_EQ(param(result.error(), "prefix"), c.prefix) << c.path;
    EXPECT_FLOAT_EQ(crop.translation.x, before.translation.x) << c.path;
  }

  auto missing = ReflectionUtils::setValueByKeyPath("translation/z", instance(), MetaAny(1));
  const auto& error = missing.error();
  EXPECT_EQ(param(error, "keyPath"), "translation/z");
  // Unlike the read error, this one reports the full name of Vec, the type in which z was looked
  // up.
  EXPECT_EQ(param(error, "type"), nameOf(MetaType::fromType<Vec>()));
  EXPECT_EQ(error.getMessage(), "Member \"z\" for type \"" + nameOf(MetaType::fromType<Vec>()) +
                                    "\" not found for given key path \"translation/z\".\n"
                                    "Valid members for key path \"translation/*\" are: \n\"x\", \"y\".\n");

  auto noTwin = ReflectionUtils::setValueByKeyPath("copyOnly/x", instance(), MetaAny(1));
  // The type reported is Crop, which lacks the twin, and not the Vec behind copyOnly.
  EXPECT_EQ(param(noTwin.error(), "type"), nameOf(MetaType::fromType<Crop>()));
}

TEST_F(KeyPath, MalformedPathsGiveErrorsOnly) {
  // Covers stray slashes, misplaced wildcards, steps below a plain value, the twin suffix written
  // out in a path, and paths deeper than the types go.
  const char* paths[] = {"/", "//", "*/*", "/*", "translation/", "translation/x/", "translation/x/y",
                         "label/size", "\xff\xfe", "id/*", "**", "translation/x#byRef/y",
                         "translation/x/y/z/w/v/u/t/s/r", "a/b/c/d/e/f/g/h/i/j/k/l"};
  for (const char* path : paths) {
    Crop before = crop;
    auto read = ReflectionUtils::getValueByKeyPath(path, instance());
    EXPECT_FALSE(read.hasValue()) << path;
    auto write = ReflectionUtils::setValueByKeyPath(path, instance(), MetaAny(1));
    EXPECT_FALSE(write.hasValue()) << path;
    EXPECT_FLOAT_EQ(crop.translation.x, before.translation.x) << path;
    EXPECT_EQ(crop.id, before.id) << path;
  }
  // Paths on an empty instance fail as well.
  EXPECT_FALSE(ReflectionUtils::getValueByKeyPath("x", MetaAny()).hasValue());
  auto write = ReflectionUtils::setValueByKeyPath("x", MetaAny(), MetaAny(1));
  ASSERT_FALSE(write.hasValue());
  // An empty instance has no type to name, so the error carries this fixed text.
  EXPECT_EQ(param(write.error(), "type"), "<not-reflected>");
}

// These lookups take a type and need no instance.
TEST_F(KeyPath, MemberTypes) {
  auto cropType = MetaType::fromType<Crop>();
  auto x = ReflectionUtils::getMemberType(cropType, "translation/x");
  ASSERT_TRUE(x.hasValue());
  EXPECT_EQ(x.value(), MetaType::fromType<float>());
  EXPECT_EQ(ReflectionUtils::getMemberType(cropType, "id").value(), MetaType::fromType<int>());
  EXPECT_EQ(ReflectionUtils::getMemberType(cropType, "mixed").value(), MetaType::fromType<Mixed>());

  // An empty piece is reported as the key that was not found. "*" is treated the same way here, as
  // an ordinary key, because no wildcard is expanded for types.
  auto gap = ReflectionUtils::getMemberType(cropType, "translation//x");
  ASSERT_FALSE(gap.hasValue());
  EXPECT_EQ(gap.error().id(), "UTILS.REFLECTION_KEY_NOT_FOUND");
  EXPECT_EQ(param(gap.error(), "key"), "");
  EXPECT_EQ(param(ReflectionUtils::getMemberType(cropType, "translation/*").error(), "key"), "*");
}

}  // namespace
}  // namespace qor::reflection
