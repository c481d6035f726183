/*
 * Exercises run-time reflection for C++ types: a meta<T>() chain describes a type, MetaContext
 * finds it again by hashed id or by C++ type, and the handle then reads, writes, calls or
 * constructs through type-erased MetaAny values. A MetaAny either owns its value or views an
 * object elsewhere, writable or read-only, and much of what is checked here depends on which of
 * these it is. Failure is reported by value, as an empty MetaAny or handle, a false from set, or a
 * null from tryCast. The context is reached through static calls and no test removes its
 * registrations, so tests register what they need first and must tolerate types left by others.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <deque>
#include <forward_list>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/ecs/meta_factory.h"

namespace qor::ecs {
namespace {

// Ids are hashes of names, so these constants pin the algorithm: a changed hash would change the
// id of every name registered here. Sign extension matters only from 0x80 upwards: the byte 0xc3
// is mixed in as 0xffffffc3, which flips the upper 24 bits of the state and gives a result other
// than that of an unsigned-byte FNV-1a.
TEST(MetaHash, Fnv1aOverSignedBytes) {
  struct Case {
    std::string_view name;
    IdType expected;
  };
  const Case cases[] = {
      {"", 2166136261u},
      {"a", 0xe40c292cu},
      {"foobar", 0xbf9cf968u},
      {"x#byRef", 0x6afb0dbeu},
      // Bytes above 0x7f are sign-extended before they are mixed in.
      {"\xc3\xa9", 0x3cfa68c1u},
  };
  for (const auto& c : cases) EXPECT_EQ(hashName(c.name), c.expected) << c.name;
  // Proves that hashName works in constant expressions, so an id can be computed at compile time
  // and still equal the one hashed at run time.
  static_assert(hashName("a") == 0xe40c292cu);
  EXPECT_EQ(HashedString("foobar").value(), 0xbf9cf968u);
}

// The defaulted comparison is used below: equality of MetaAny values holding a Vec2, and
// hasEquality for a vector of them, depend on it.
struct Vec2 {
  float x = 0;
  float y = 0;
  bool operator==(const Vec2&) const = default;
};

// The gap between 1 and 4 is deliberate test material: 2 and 3 fit the underlying type but name no
// enumerator, so a conversion that checked only the width would accept them.
enum class Mode : std::uint8_t { Off = 0, On = 1, Auto = 4 };

// The default count of 20 serves as a marker: tests recognise an untouched or default-constructed
// Widget by it.
struct Widget {
  int count = 20;
  Vec2 pos;
  Mode mode = Mode::Off;
  std::string label;
};

// May be called any number of times, as each test that uses these entries calls it for itself. A
// custom() call attaches to the entry just before it, so moving one within the chain gives its
// data to another entry. Names ending in "#byRef" come from dataRef and yield views of the member,
// while the plain names yield copies.
void registerWidget() {
  meta<Vec2>().type("test/Vec2").data<&Vec2::x>("x").dataRef<&Vec2::x>("x#byRef").data<&Vec2::y>("y");
  meta<Mode>()
      .type("test/Mode")
      .constant("Off", Mode::Off)
      .custom({{"name", std::string("Off")}})
      .constant("On", Mode::On)
      .constant("Auto", Mode::Auto);
  meta<Widget>()
      .type("test/Widget")
      .data<&Widget::count>("count")
      .custom({{"name", std::string("count")}, {"min", 5}})
      .dataRef<&Widget::count>("count#byRef")
      .data<&Widget::pos>("pos")
      .dataRef<&Widget::pos>("pos#byRef")
      .data<&Widget::mode>("mode")
      .data<&Widget::label>("label");
}

// The id comes from the string given to type(), while name() still reports the C++ type name.
// Lookup is by hash, so a difference in case alone, "test/widget", finds nothing.
TEST(MetaContext, ResolvesRegisteredTypesByIdAndType) {
  registerWidget();
  auto type = MetaContext::resolve(hashName("test/Widget"));
  ASSERT_TRUE(type);
  EXPECT_EQ(type, MetaContext::resolve<Widget>());
  EXPECT_EQ(type.id(), hashName("test/Widget"));
  EXPECT_EQ(type.name(), typeName<Widget>());
  EXPECT_FALSE(MetaContext::resolve(hashName("test/widget")));

  auto types = MetaContext::types();
  // Exactly one match shows that the type is listed once even though other tests may have
  // registered Widget already.
  EXPECT_EQ(std::count(types.begin(), types.end(), type), 1);
}

// The handles in "before" are taken ahead of the second registration and read after it, so they
// must stay usable when their type is registered again.
TEST(MetaContext, RegisteringAgainReplacesEntriesInPlace) {
  registerWidget();
  auto before = MetaContext::resolve<Widget>().data();
  registerWidget();
  auto after = MetaContext::resolve<Widget>().data();
  ASSERT_EQ(before.size(), after.size());
  // The six are count, count#byRef, pos, pos#byRef, mode and label; appending instead of replacing
  // would give twelve.
  ASSERT_EQ(after.size(), 6u);
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(before[i].id(), after[i].id());
  auto types = MetaContext::types();
  EXPECT_EQ(std::count(types.begin(), types.end(), MetaContext::resolve<Widget>()), 1);
  // The custom data given after an entry travels with it.
  auto custom = MetaContext::resolve<Widget>().data(hashName("count")).custom();
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->at("min").cast<int>(), 5);
}

// Reserved for the test below, which needs a type that nothing else has registered.
struct Renamed {
  int v = 0;
};

// Follows one type through three states: unregistered, registered under its C++ name, then renamed
// twice. The order of the steps matters, since the first checks hold only before any
// meta<Renamed>() call. The handle fetched at the start keeps comparing equal to those found later
// by id, so it identifies the type and not one particular registration.
TEST(MetaContext, ChangedIdReplacesTheOldOne) {
  auto type = MetaContext::resolve<Renamed>();
  EXPECT_FALSE(type.isRegistered());
  // An unregistered type resolves only by its C++ type.
  EXPECT_FALSE(MetaContext::resolve(hashName(typeName<Renamed>())));
  // Without a type() call the registration takes the hash of the C++ type name as its id.
  meta<Renamed>();
  EXPECT_EQ(MetaContext::resolve(hashName(typeName<Renamed>())), type);
  meta<Renamed>().type("test/Renamed");
  EXPECT_EQ(MetaContext::resolve(hashName("test/Renamed")), type);
  meta<Renamed>().type("Renamed");
  EXPECT_EQ(MetaContext::resolve(hashName("Renamed")), type);
  // A rename must also drop the previous id, or two ids would lead to the same type.
  EXPECT_FALSE(MetaContext::resolve(hashName("test/Renamed")));
}

// Contrasts the two kinds of entry on one member. The count entry hands out an owned copy, so
// writing 7 into it leaves the widget at 20; count#byRef hands out a view, so the same write
// reaches the widget.
TEST(MetaData, GetterCopiesAndReferenceEntryViews) {
  registerWidget();
  auto type = MetaContext::resolve<Widget>();
  Widget widget;
  MetaAny instance = MetaAny::ref(widget);

  MetaAny copy = type.data(hashName("count")).get(instance);
  ASSERT_TRUE(copy.isOwner());
  copy.cast<int&>() = 7;
  EXPECT_EQ(widget.count, 20);

  MetaAny view = type.data(hashName("count#byRef")).get(instance);
  EXPECT_EQ(view.policy(), MetaAny::Policy::Ref);
  view.cast<int&>() = 7;
  EXPECT_EQ(widget.count, 7);

  // A read-only instance gives a read-only view and refuses writes.
  const Widget& constWidget = widget;
  MetaAny constInstance = MetaAny::constRef(constWidget);
  MetaAny constView = type.data(hashName("count#byRef")).get(constInstance);
  EXPECT_TRUE(constView.isConstRef());
  // Constness of the MetaAny itself picks the kind of pointer asked for: on a non-const one,
  // tryCast<int> wants a writable int, which a read-only view refuses, while the const overload on
  // the next line may return a pointer to const.
  EXPECT_EQ(constView.tryCast<int>(), nullptr);
  EXPECT_EQ(*std::as_const(constView).tryCast<int>(), 7);
  EXPECT_FALSE(type.data(hashName("count")).set(constInstance, MetaAny(3)));
  EXPECT_EQ(widget.count, 7);

  // Nested records through reference entries.
  MetaAny pos = type.data(hashName("pos#byRef")).get(instance);
  // Two levels deep: pos is a view of widget.pos, so setting x through it, with the double 2.5
  // converted to float, changes the widget. With the plain "pos" entry the write would land in a
  // temporary copy.
  ASSERT_TRUE(MetaContext::resolve<Vec2>().data(hashName("x")).set(pos, MetaAny(2.5)));
  EXPECT_FLOAT_EQ(widget.pos.x, 2.5f);

  // An instance of another type gives nothing.
  Vec2 other;
  MetaAny wrong = MetaAny::ref(other);
  // The instance type is checked before the member is touched; otherwise the bytes of a Vec2 would
  // be read as a Widget.
  EXPECT_FALSE(type.data(hashName("count")).get(wrong));
  EXPECT_FALSE(type.data(hashName("count")).set(wrong, MetaAny(1)));
}

// Numbers and enums follow different rules. An arithmetic target accepts a lossy value such as
// 9.75, as long as the result is representable, while an enum target accepts only a value that
// exactly matches a registered constant.
TEST(MetaData, SetterConvertsArithmeticAndEnumValues) {
  registerWidget();
  auto type = MetaContext::resolve<Widget>();
  auto count = type.data(hashName("count"));
  auto mode = type.data(hashName("mode"));
  auto label = type.data(hashName("label"));

  struct Case {
    const char* what;
    MetaDataHandle member;
    MetaAny value;
    bool accepted;
  };
  // The refused enum rows guard against converting first and checking later. 260 is 256 + 4, so
  // narrowing to 8 bits would turn it into 4, which is Auto; 1.5 would truncate to 1, which is On.
  // For int, NaN and 1e30 have no representable result, and in C++ converting them directly would
  // be undefined behaviour.
  const Case cases[] = {
      {"int into int", count, MetaAny(3), true},
      {"double into int truncates", count, MetaAny(9.75), true},
      {"bool into int", count, MetaAny(true), true},
      {"nan into int", count, MetaAny(std::numeric_limits<double>::quiet_NaN()), false},
      {"huge double into int", count, MetaAny(1e30), false},
      {"string into int", count, MetaAny(std::string("3")), false},
      {"registered number into enum", mode, MetaAny(4u), true},
      {"enum value into enum", mode, MetaAny(Mode::On), true},
      {"unregistered number into enum", mode, MetaAny(3), false},
      {"number past the width of the enum", mode, MetaAny(260), false},
      {"negative number into enum", mode, MetaAny(-1), false},
      {"fractional number into enum", mode, MetaAny(1.5), false},
      {"string into string", label, MetaAny(std::string("hi")), true},
      {"int into string", label, MetaAny(1), false},
  };
  // A fresh widget per row keeps an earlier success from hiding a later failure. A refused set
  // must leave the object as it was, which is why the three settable members are compared with the
  // copy taken beforehand.
  for (const auto& c : cases) {
    Widget widget;
    MetaAny instance = MetaAny::ref(widget);
    Widget before = widget;
    EXPECT_EQ(c.member.set(instance, c.value), c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(widget.count, before.count) << c.what;
      EXPECT_EQ(widget.mode, before.mode) << c.what;
      EXPECT_EQ(widget.label, before.label) << c.what;
    }
  }

  // The table checks acceptance only; these two writes check what is stored, 9 from 9.75 and Auto
  // from the number 4.
  Widget widget;
  MetaAny instance = MetaAny::ref(widget);
  ASSERT_TRUE(count.set(instance, MetaAny(9.75)));
  EXPECT_EQ(widget.count, 9);
  ASSERT_TRUE(mode.set(instance, MetaAny(4u)));
  EXPECT_EQ(widget.mode, Mode::Auto);
}

// A constant belongs to the type and not to an object, so get works with an empty instance, and
// set is refused even when the instance is a writable Mode and the value is valid.
TEST(MetaData, ConstantEntriesReadTheirValueAndRefuseWrites) {
  registerWidget();
  auto type = MetaContext::resolve<Mode>();
  auto on = type.data(hashName("On"));
  ASSERT_TRUE(on);
  EXPECT_TRUE(on.isStatic());
  EXPECT_TRUE(on.isConst());
  MetaAny nothing;
  EXPECT_EQ(on.get(nothing).cast<Mode>(), Mode::On);
  Mode m = Mode::Off;
  MetaAny instance = MetaAny::ref(m);
  EXPECT_FALSE(on.set(instance, MetaAny(Mode::On)));
  EXPECT_EQ(m, Mode::Off);
  ASSERT_TRUE(type.data(hashName("Off")).custom());
  EXPECT_EQ(type.data(hashName("Off")).custom()->at("name").cast<std::string>(), "Off");
  // The custom data given after "Off" must not spill over to its neighbour, so an entry without
  // any reports none.
  EXPECT_FALSE(type.data(hashName("On")).custom());
}

struct Root {
  int a = 1;
};
// Inherits Root's a without declaring its own, which places that member two levels below Leaf.
struct Left : Root {
  int b = 2;
};
// Unrelated to Root but with a member of the same name, holding 30 where Root has 1, so the value
// read tells which of the two was found.
struct Right {
  int a = 30;
  int c = 3;
};
// As the second base, the Right part does not start at the address of the Leaf object, so a cast
// or member access that skips the pointer adjustment reads the wrong memory.
struct Leaf : Left, Right {
  int d = 4;
};

// Base order is search order: the base() calls on Leaf list Left before Right, and swapping them
// would make "a" resolve to 30. A member found in a base is read through the Leaf instance, so the
// lookup result also has to carry the way to the right sub-object.
TEST(MetaBase, LookupOwnFirstThenBasesDepthFirst) {
  meta<Root>().data<&Root::a>("a");
  meta<Left>().base<Root>().data<&Left::b>("b");
  meta<Right>().data<&Right::a>("a").data<&Right::c>("c");
  meta<Leaf>().base<Left>().base<Right>().data<&Leaf::d>("d");

  auto leaf = MetaContext::resolve<Leaf>();
  EXPECT_EQ(leaf.data().size(), 1u);  // own entries only
  Leaf object;
  MetaAny instance = MetaAny::ref(object);
  EXPECT_EQ(leaf.data(hashName("d")).get(instance).cast<int>(), 4);
  EXPECT_EQ(leaf.data(hashName("b")).get(instance).cast<int>(), 2);
  EXPECT_EQ(leaf.data(hashName("c")).get(instance).cast<int>(), 3);
  // "a" is found through Left -> Root before Right is searched.
  EXPECT_EQ(leaf.data(hashName("a")).get(instance).cast<int>(), 1);
  EXPECT_FALSE(leaf.data(hashName("zz")));

  // Casts follow the bases, with the right sub-object address.
  EXPECT_EQ(instance.tryCast<Right>(), static_cast<Right*>(&object));
  EXPECT_EQ(instance.tryCast<Root>(), static_cast<Root*>(&object));
  EXPECT_TRUE(leaf.isDerivedFrom(MetaContext::resolve<Root>()));
  EXPECT_FALSE(MetaContext::resolve<Root>().isDerivedFrom(leaf));
  ASSERT_EQ(leaf.bases().size(), 2u);
  EXPECT_EQ(leaf.bases()[0], MetaContext::resolve<Left>());
  // The first base is the first of the list, for every type registered.
  for (const MetaTypeHandle& type : MetaContext::types()) {
    const std::vector<MetaTypeHandle> bases = type.bases();
    // Types without bases are compared with an empty handle, so firstBase has to return one
    // instead of failing on an empty list.
    EXPECT_EQ(type.firstBase(), bases.empty() ? MetaTypeHandle{} : bases.front());
  }
  EXPECT_FALSE(MetaContext::resolve<Root>().firstBase());
  EXPECT_FALSE(MetaTypeHandle{}.firstBase());
  // The types reaching a base through first bases, as a walk step by step
  // along firstBase finds them, in the order of the registered types.
  for (const int steps : {0, 1, 2, 32}) {
    // Rebuilds the expected answer by hand and compares it, order included. With 0 steps nothing
    // qualifies; with 1 only Left does; with 2 Leaf joins by way of Left to Root; 32 adds no more,
    // as the chains end sooner.
    SCOPED_TRACE(steps);
    const MetaTypeHandle root = MetaContext::resolve<Root>();
    std::vector<MetaTypeHandle> walked;
    for (const MetaTypeHandle& type : MetaContext::types()) {
      MetaTypeHandle current = type;
      for (int step = 0; step < steps; ++step) {
        // Moving on before comparing keeps Root from counting as reaching itself.
        current = current.firstBase();
        if (!current) break;
        if (current == root) {
          walked.push_back(type);
          break;
        }
      }
    }
    EXPECT_EQ(MetaContext::typesReachingBase(root, steps), walked);
  }
  EXPECT_EQ(MetaContext::typesReachingBase(MetaContext::resolve<Root>(), 1),
            std::vector<MetaTypeHandle>{MetaContext::resolve<Left>()});
  const std::vector<MetaTypeHandle> reaching = MetaContext::typesReachingBase(MetaContext::resolve<Root>(), 32);
  EXPECT_EQ(std::count(reaching.begin(), reaching.end(), leaf), 1);
  // Right is a base of Leaf but has no bases of its own, so it reaches nothing.
  EXPECT_EQ(std::count(reaching.begin(), reaching.end(), MetaContext::resolve<Right>()), 0);
  EXPECT_EQ(std::count(reaching.begin(), reaching.end(), MetaContext::resolve<Root>()), 0);
  // Writing through a base entry writes the derived object.
  ASSERT_TRUE(leaf.data(hashName("c")).set(instance, MetaAny(33)));
  EXPECT_EQ(object.c, 33);
}

struct Service {
  int calls = 0;
};

// Returns the running total and not the amount, so the result and the side effect can be checked
// against each other.
int addTo(Service& service, int amount) {
  service.calls += amount;
  return service.calls;
}

// Functions are free callables that take the service as an ordinary argument, so the instance
// parameter of invoke stays empty throughout. The service has to be passed as a view; the counter
// in the original object shows whether the call reached it.
TEST(MetaFunc, BindsArgumentsAndChecksArity) {
  meta<Service>()
      .func<&addTo>("addTo")
      .custom({{"name", std::string("addTo")}})
      .func(0x1234u, [](const std::string& text, float scale) { return static_cast<double>(text.size()) * scale; })
      .func("touch", [](Service& s) { ++s.calls; });
  auto type = MetaContext::resolve<Service>();
  Service service;
  MetaAny none;

  auto add = type.func(hashName("addTo"));
  ASSERT_TRUE(add);
  EXPECT_EQ(add.arity(), 2u);
  EXPECT_EQ(add.custom()->at("name").cast<std::string>(), "addTo");
  // A view of the service binds to the non-const reference; the int argument
  // is given as a double and converted.
  MetaAny result = add.invoke(none, MetaAny::ref(service), 2.0);
  ASSERT_TRUE(result);
  EXPECT_EQ(result.cast<int>(), 2);
  EXPECT_EQ(service.calls, 2);

  // Wrong arity, a read-only view for a writable parameter, an argument
  // that does not convert: nothing is called.
  EXPECT_FALSE(add.invoke(none, MetaAny::ref(service)));
  EXPECT_FALSE(add.invoke(none, MetaAny::constRef(service), 1));
  EXPECT_FALSE(add.invoke(none, MetaAny::ref(service), std::string("1")));
  EXPECT_EQ(service.calls, 2);

  // Functions may be registered under an explicit identifier.
  auto scaled = type.func(0x1234u);
  ASSERT_TRUE(scaled);
  // Four characters times 0.5 gives 2.0; the double 0.5 is converted to the float parameter first.
  EXPECT_DOUBLE_EQ(scaled.invoke(none, std::string("abcd"), 0.5).cast<double>(), 2.0);

  // A function without a result gives the valid void value.
  MetaAny done = type.func(hashName("touch")).invoke(none, MetaAny::ref(service));
  // The void value tests as true, which lets a caller tell a completed call without a result from
  // a call that was refused.
  ASSERT_TRUE(done);
  EXPECT_TRUE(done.type().isVoid());
  EXPECT_EQ(service.calls, 3);
  EXPECT_FALSE(type.func(hashName("missing")));
}

// Copying a MetaAny view normally makes an owned copy, so the argument must reach a MetaAny
// parameter without that copy. Here target starts at 5, the callback adds 1 through a view of
// value, and both target and seen end at 6; an owned copy in between would leave target at 5.
TEST(MetaFunc, MetaAnyParametersReceiveTheArgument) {
  struct Holder {};
  int seen = 0;
  meta<Holder>().func("patch", [&seen](std::function<void(MetaAny)> fn, MetaAny value) {
    fn(value.asRef());
    seen = value.cast<int>();
  });
  MetaAny none;
  int target = 5;
  // Wrapped here so that the argument has exactly the parameter's type, since a lambda has a type
  // of its own.
  auto fn = std::function<void(MetaAny)>([](MetaAny v) { v.cast<int&>() += 1; });
  MetaAny view = MetaAny::ref(target);
  ASSERT_TRUE(MetaContext::resolve<Holder>().func(hashName("patch")).invoke(none, fn, view));
  EXPECT_EQ(target, 6);
  EXPECT_EQ(seen, 6);
}

// Abstract, so no Shape can be created or copied; an argument of this type can bind only by
// reference to an existing object.
struct Shape {
  virtual ~Shape() = default;
  virtual int corners() const = 0;
};
struct Square : Shape {
  int corners() const override { return 4; }
  int touched = 0;
};

// Binding goes through the registered base: the base<Shape>() call on Square is what links a view
// of a Square to a Shape parameter. Constness is checked as well, so a read-only view fits const
// Shape& but not Shape&.
TEST(MetaFunc, ReferencesToAbstractClassesBind) {
  struct Canvas {};
  meta<Square>().base<Shape>();
  meta<Canvas>()
      .func("count", [](const Shape& shape) { return shape.corners(); })
      .func("touch", [](Shape& shape) { ++static_cast<Square&>(shape).touched; });
  auto type = MetaContext::resolve<Canvas>();
  Square square;
  MetaAny none;
  struct Case {
    const char* what;
    const char* function;
    MetaAny argument;
    bool binds;
  };
  Case cases[] = {
      {"read-only view through a base", "count", MetaAny::constRef(square), true},
      {"writable view of the abstract type", "touch", MetaAny::ref(static_cast<Shape&>(square)), true},
      {"writable view through a base", "touch", MetaAny::ref(square), true},
      {"read-only view for a writable reference", "touch", MetaAny::constRef(square), false},
      {"not a shape", "count", MetaAny(4), false},
  };
  // Iterates by reference because copying a row would copy its MetaAny and turn a view into an
  // owned value, and the touches would then miss the square.
  for (Case& c : cases) {
    MetaAny result = type.func(hashName(c.function)).invoke(none, c.argument);
    EXPECT_EQ(static_cast<bool>(result), c.binds) << c.what;
    if (c.binds && std::string_view(c.function) == "count") {
      EXPECT_EQ(result.cast<int>(), 4) << c.what;
    }
  }
  // Only the two writable views reached the object.
  EXPECT_EQ(square.touched, 2);
}

// Leaves 1 unused, so a number inside the range can still be invalid.
enum class Level : std::uint8_t { Low = 0, High = 2 };

// The constructor delegates to convertTo, so a number that matches no constant makes construct
// return an empty value. 258 is 256 + 2 and would pass for High if it were narrowed to 8 bits
// before the check.
TEST(MetaCtor, ConstructorsAndConversions) {
  meta<Level>()
      .ctor([](unsigned int n) { return MetaAny(n).convertTo(MetaContext::resolve<Level>()); })
      .conv<unsigned int>()
      .constant("Low", Level::Low)
      .constant("High", Level::High);
  auto type = MetaContext::resolve<Level>();
  EXPECT_EQ(type.construct(2u).cast<Level>(), Level::High);
  EXPECT_EQ(type.construct(2).cast<Level>(), Level::High);  // int converts to the parameter
  EXPECT_FALSE(type.construct(1u));                          // no value with number 1
  EXPECT_FALSE(type.construct(258u));                        // past the 8-bit width
  EXPECT_FALSE(type.construct(std::string("High")));
  // Default construction when no constructor without parameters is registered.
  EXPECT_EQ(type.construct().cast<Level>(), Level::Low);
  EXPECT_EQ(MetaContext::resolve<Widget>().construct().cast<Widget>().count, 20);

  MetaAny high(Level::High);
  MetaAny number = high.convertTo(MetaContext::resolve<unsigned int>());
  ASSERT_TRUE(number);
  EXPECT_EQ(number.cast<unsigned int>(), 2u);
  // The conv<unsigned int>() registration makes this cast possible; afterwards the value can be
  // read as the number 2.
  EXPECT_TRUE(high.allowCast<unsigned int>());
  EXPECT_EQ(high.cast<unsigned int>(), 2u);
}

struct NoEquality {
  int v = 0;
};

// Copying a view yields an independent owner, while moving transfers the value and leaves the
// source empty. The text is long so that it lives in a heap buffer, where a shallow copy would
// show up as both strings changing together.
TEST(MetaAnyValue, CopiesOwnAndViewsShare) {
  std::string text = "hello world, long enough to be kept on the heap";
  MetaAny view = MetaAny::ref(text);
  MetaAny copy = view;
  EXPECT_TRUE(copy.isOwner());
  copy.cast<std::string&>() += "!";
  // Still the final letter of "heap", so the "!" went into the copy alone.
  EXPECT_EQ(text.back(), 'p');
  view.cast<std::string&>() += "?";
  EXPECT_EQ(text.back(), '?');
  MetaAny moved = std::move(copy);
  EXPECT_FALSE(copy);
  EXPECT_EQ(moved.cast<std::string>().back(), '!');

  // asRef of a const value is read-only.
  const MetaAny& constCopy = moved;
  EXPECT_TRUE(constCopy.asRef().isConstRef());
  EXPECT_EQ(moved.asRef().policy(), MetaAny::Policy::Ref);
}

// Values of the same type are compared with their operator when there is one, and by object
// address otherwise. Types are not converted for a comparison, so int 1 and double 1.0 differ.
TEST(MetaAnyValue, EqualityUsesOperatorOrIdentity) {
  EXPECT_EQ(MetaAny(Vec2{1, 2}), MetaAny(Vec2{1, 2}));
  EXPECT_NE(MetaAny(Vec2{1, 2}), MetaAny(Vec2{1, 3}));
  EXPECT_NE(MetaAny(1), MetaAny(1.0));  // different types
  EXPECT_EQ(MetaAny(), MetaAny());
  EXPECT_NE(MetaAny(1), MetaAny());

  NoEquality a;
  NoEquality b;
  EXPECT_EQ(MetaAny::ref(a), MetaAny::ref(a));
  EXPECT_NE(MetaAny::ref(a), MetaAny::ref(b));
  MetaAny owned(a);
  EXPECT_NE(owned, MetaAny(owned));  // two copies are distinct objects
  EXPECT_FALSE(MetaContext::resolve<NoEquality>().hasEquality());
  // std::vector declares a comparison whatever its element type, so finding that operator is not
  // enough; the element has to be comparable too, or using it would fail to compile.
  EXPECT_FALSE(MetaContext::resolve<std::vector<NoEquality>>().hasEquality());
  EXPECT_TRUE(MetaContext::resolve<std::vector<Vec2>>().hasEquality());
}

// A request for a writable pointer to a read-only view gives null, even for the right type, while
// asking for const int returns the address of n itself. The non-const data() follows the same
// rule.
TEST(MetaAnyValue, TryCastRespectsReadOnlyViews) {
  int n = 4;
  MetaAny view = MetaAny::constRef(n);
  EXPECT_EQ(view.tryCast<int>(), nullptr);
  EXPECT_EQ(view.tryCast<const int>(), &n);
  EXPECT_EQ(view.data(), nullptr);
  EXPECT_EQ(view.tryCast<float>(), nullptr);
  EXPECT_FALSE(view.allowCast<int>());  // no writable int from a read-only view
  EXPECT_TRUE(view.allowCast<const int>());
}

// The kinds overlap in one direction: standard containers are classes as well as sequences or
// associative containers. A built-in array is neither a class nor a sequence, unlike std::array,
// and a string is treated as a plain class.
TEST(MetaTypeTraits, KindsOfTypes) {
  struct Case {
    const char* what;
    MetaTypeHandle type;
    bool isClass, isEnum, isArithmetic, isArray, isVoid, isSequence, isAssociative;
  };
  const Case cases[] = {
      {"record", MetaContext::resolve<Widget>(), true, false, false, false, false, false, false},
      {"string", MetaContext::resolve<std::string>(), true, false, false, false, false, false, false},
      {"enum", MetaContext::resolve<Mode>(), false, true, false, false, false, false, false},
      {"float", MetaContext::resolve<float>(), false, false, true, false, false, false, false},
      {"array", MetaContext::resolve<int[3]>(), false, false, false, true, false, false, false},
      {"void", MetaContext::resolve<void>(), false, false, false, false, true, false, false},
      {"vector", MetaContext::resolve<std::vector<int>>(), true, false, false, false, false, true, false},
      {"std::array", MetaContext::resolve<std::array<int, 2>>(), true, false, false, false, false, true, false},
      {"map", MetaContext::resolve<std::map<std::string, int>>(), true, false, false, false, false, false, true},
      {"unordered_map", MetaContext::resolve<std::unordered_map<int, int>>(), true, false, false, false, false, false,
       true},
      {"set", MetaContext::resolve<std::set<int>>(), true, false, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type.isClass(), c.isClass) << c.what;
    EXPECT_EQ(c.type.isEnum(), c.isEnum) << c.what;
    EXPECT_EQ(c.type.isArithmetic(), c.isArithmetic) << c.what;
    EXPECT_EQ(c.type.isArray(), c.isArray) << c.what;
    EXPECT_EQ(c.type.isVoid(), c.isVoid) << c.what;
    EXPECT_EQ(c.type.isSequenceContainer(), c.isSequence) << c.what;
    EXPECT_EQ(c.type.isAssociativeContainer(), c.isAssociative) << c.what;
  }
  EXPECT_EQ(MetaContext::resolve<Mode>().underlyingType(), MetaContext::resolve<std::uint8_t>());
}

// Element access returns views, so writes through seq or through a mapped value land in the
// original container. Constness carries over from the MetaAny, and map keys are read-only in any
// case, since changing one in place would break the container's order.
TEST(MetaContainers, SequenceAndAssociativeViews) {
  std::vector<int> numbers{1, 2, 3};
  MetaAny any = MetaAny::ref(numbers);
  auto seq = any.asSequence();
  ASSERT_TRUE(seq);
  EXPECT_EQ(seq.size(), 3u);
  EXPECT_EQ(seq.valueType(), MetaContext::resolve<int>());
  seq.at(1).cast<int&>() = 20;
  EXPECT_EQ(numbers[1], 20);
  // An index equal to the size is already out of range and gives an empty value instead of
  // undefined access.
  EXPECT_FALSE(seq.at(3));
  EXPECT_TRUE(std::as_const(any).asSequence().at(0).isConstRef());
  EXPECT_FALSE(MetaAny(5).asSequence());

  std::vector<bool> flags{true, false};
  // vector<bool> packs its elements and has no bool& to offer, so this element needs handling of
  // its own.
  EXPECT_EQ(MetaAny::ref(flags).asSequence().at(0).cast<bool>(), true);

  std::map<std::string, int> table{{"a", 1}, {"b", 2}};
  MetaAny map = MetaAny::ref(table);
  auto assoc = map.asAssociative();
  ASSERT_TRUE(assoc);
  EXPECT_FALSE(assoc.isKeyOnly());
  EXPECT_EQ(assoc.size(), 2u);
  auto entries = assoc.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first.cast<std::string>(), "a");
  EXPECT_TRUE(entries[0].first.isConstRef());
  entries[1].second.cast<int&>() = 7;
  EXPECT_EQ(table["b"], 7);
  EXPECT_EQ(assoc.find(MetaAny(std::string("a"))).cast<int>(), 1);
  EXPECT_FALSE(assoc.find(MetaAny(std::string("zz"))));
  // The key is converted to the container's key type before the search. An int does not become a
  // string, so nothing is found, whereas 3.0 below becomes the int key 3.
  EXPECT_FALSE(assoc.find(MetaAny(3)));

  std::set<int> keys{3, 1};
  auto setView = MetaAny::ref(keys).asAssociative();
  ASSERT_TRUE(setView);
  EXPECT_TRUE(setView.isKeyOnly());
  EXPECT_FALSE(setView.mappedType());
  // The set is ordered, so 1 comes first although 3 was inserted before it.
  EXPECT_EQ(setView.entries()[0].first.cast<int>(), 1);
  EXPECT_EQ(setView.find(MetaAny(3.0)).cast<int>(), 3);  // the key converts
}

// Having elements or a size is not enough to count as a container here: strings, views, spans,
// forward lists and optionals are all refused. Sizes count elements and not distinct keys, so the
// multiset {4, 4, 5} reports 3. The size column is read only for rows that yield a view.
TEST(MetaContainers, KindsAreKnownByTheirMembers) {
  struct Case {
    const char* name;
    MetaAny value;
    bool sequence;
    bool associative;
    std::size_t size;
  };
  std::array<int, 3> fixed{1, 2, 3};
  int raw[2] = {1, 2};
  const Case cases[] = {
      {"vector", MetaAny(std::vector<int>{1, 2}), true, false, 2},
      {"array", MetaAny::ref(fixed), true, false, 3},
      {"deque", MetaAny(std::deque<int>{1}), true, false, 1},
      {"list", MetaAny(std::list<std::string>{"a", "b"}), true, false, 2},
      {"string", MetaAny(std::string("abc")), false, false, 0},
      {"string view", MetaAny(std::string_view("abc")), false, false, 0},
      {"span", MetaAny(std::span<int>(raw)), false, false, 0},
      {"forward list", MetaAny(std::forward_list<int>{1}), false, false, 0},
      {"optional", MetaAny(std::optional<int>(1)), false, false, 0},
      {"map", MetaAny(std::map<int, int>{{1, 2}}), false, true, 1},
      {"multimap", MetaAny(std::multimap<int, int>{{1, 2}, {1, 3}}), false, true, 2},
      {"unordered map", MetaAny(std::unordered_map<std::string, int>{{"a", 1}}), false, true, 1},
      {"unordered multimap", MetaAny(std::unordered_multimap<int, int>{{1, 2}}), false, true, 1},
      {"set", MetaAny(std::set<int>{1, 2}), false, true, 2},
      {"multiset", MetaAny(std::multiset<int>{1, 1}), false, true, 2},
      {"unordered set", MetaAny(std::unordered_set<int>{4}), false, true, 1},
      {"unordered multiset", MetaAny(std::unordered_multiset<int>{4, 4, 5}), false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<bool>(c.value.asSequence()), c.sequence);
    EXPECT_EQ(static_cast<bool>(c.value.asAssociative()), c.associative);
    if (c.sequence) {
      EXPECT_EQ(c.value.asSequence().size(), c.size);
    }
    if (c.associative) {
      EXPECT_EQ(c.value.asAssociative().size(), c.size);
    }
  }
  EXPECT_EQ(MetaAny(std::deque<int>{5, 6}).asSequence().at(1).cast<int>(), 6);
  // std::list has no index operator, so at(1) has to reach the element by stepping through it.
  EXPECT_EQ(MetaAny(std::list<int>{5, 6}).asSequence().at(1).cast<int>(), 6);
  EXPECT_EQ(MetaAny(std::unordered_set<int>{4}).asAssociative().find(MetaAny(4)).cast<int>(), 4);
}

struct Shared {
  int a = 0;
  int b = 0;
};

// Three threads register the same type 200 times each while a fourth looks it up. Within one chain
// there is a moment when b exists but its custom data does not; a reader must not see such a
// half-built state, so anything short of two members and a complete b counts as a bad read.
TEST(MetaContext, ConcurrentRegistrationAndLookup) {
  std::atomic<bool> stop{false};
  std::atomic<int> badReads{0};
  auto registerShared = [] {
    meta<Shared>()
        .type("test/Shared")
        .data<&Shared::a>("a")
        .custom({{"name", std::string("a")}})
        .data<&Shared::b>("b")
        .custom({{"name", std::string("b")}});
  };
  // Registers once before any thread starts, so the reader cannot meet a type that is merely not
  // there yet.
  registerShared();
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) registerShared();
    });
  }
  threads.emplace_back([&] {
    Shared object{1, 2};
    MetaAny instance = MetaAny::ref(object);
    while (!stop.load()) {
      auto type = MetaContext::resolve(hashName("test/Shared"));
      auto members = type.data();
      auto b = type.data(hashName("b"));
      // The order of the tests matters: b is checked before get and custom are called on it.
      if (members.size() != 2 || !b || b.get(instance).cast<int>() != 2 || !b.custom()) ++badReads;
    }
  });
  // Indices 0 to 2 are the registering threads. They are joined before stop is set so that the
  // reader keeps looking until the last registration is done; joining the reader first would wait
  // forever.
  for (int t = 0; t < 3; ++t) threads[t].join();
  stop = true;
  threads.back().join();
  EXPECT_EQ(badReads.load(), 0);
  EXPECT_EQ(MetaContext::resolve<Shared>().data().size(), 2u);
}

}  // namespace
}  // namespace qor::ecs
