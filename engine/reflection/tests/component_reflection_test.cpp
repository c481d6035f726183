#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/reflection/component_reflection.h"
#include "engine/reflection/meta_registration.h"

namespace qor::reflection {
namespace {

struct SceneService {
  ecs::Registry registry;
};
struct MainService {
  ecs::Registry registry;
};

struct AlphaProps {};
struct Pixelize : AlphaProps {
  int horizontalPixelSize = 20;
  int verticalPixelSize = 20;
};
struct Offset {
  float x = 0;
  float y = 0;
};
struct Placement {
  Offset offset;
  float angle = 0;
};
struct Tag {};
struct PixelSpec {
  int size = 0;
};
struct NoAccess {
  int v = 0;
};

void registerComponents() {
  ecs::meta<AlphaProps>();
  MetaRecord<Pixelize> pixelize("test/designblocks/Pixelize");
  pixelize.base<AlphaProps>();
  registerComponentAccess<Pixelize, SceneService, MainService>(pixelize.factory());
  const ExtraAttributes range{{"min", 5}, {"max", 50}, {"step", 1}, {"default", 20}};
  pixelize.member<&Pixelize::horizontalPixelSize>("horizontalPixelSize", range)
      .member<&Pixelize::verticalPixelSize>("verticalPixelSize", range);

  MetaRecord<Offset>("test/Offset").member<&Offset::x>("x").member<&Offset::y>("y");
  MetaRecord<Placement> placement("test/Placement");
  registerComponentAccess<Placement, SceneService, MainService>(placement.factory());
  placement.member<&Placement::offset>("offset").member<&Placement::angle>("angle");

  MetaRecord<Tag> tag("test/Tag");
  registerComponentAccess<Tag, SceneService, MainService>(tag.factory());

  ecs::meta<PixelSpec>().conv<Pixelize>([](const PixelSpec& spec) {
    Pixelize p;
    p.horizontalPixelSize = p.verticalPixelSize = spec.size;
    return p;
  });
  MetaRecord<NoAccess>("test/NoAccess").member<&NoAccess::v>("v");
}

class ComponentReflection : public ::testing::Test {
 protected:
  void SetUp() override { registerComponents(); }

  static MetaFunction function(const char* component, HashedString id) {
    return MetaType::fromName(component).getFunction(id).value();
  }
  static std::string param(const Error& error, const char* key) {
    return std::get<std::string>(error.entries()[0].info.params.at(key));
  }

  SceneService scene;
  MainService main;
};

TEST_F(ComponentReflection, HasLooksWithoutCreatingAStorage) {
  auto has = function("test/designblocks/Pixelize", component_functions::has);
  ecs::Entity e = scene.registry.create();
  EXPECT_FALSE(has.invoke(MetaAny(), MetaAny::ref(scene), e).value().cast<bool>());
  EXPECT_EQ(scene.registry.findStorage<Pixelize>(), nullptr);

  scene.registry.emplace<Pixelize>(e);
  EXPECT_TRUE(has.invoke(MetaAny(), MetaAny::ref(scene), e).value().cast<bool>());

  // The index reused with a new version is another entity.
  scene.registry.destroy(e);
  ecs::Entity reused = scene.registry.create();
  ASSERT_EQ(ecs::entityIndex(reused), ecs::entityIndex(e));
  scene.registry.emplace<Pixelize>(reused);
  EXPECT_FALSE(has.invoke(MetaAny(), MetaAny::ref(scene), e).value().cast<bool>());

  // Arguments that do not bind: nothing is answered.
  EXPECT_FALSE(has.invoke(MetaAny(), MetaAny::ref(main), e).hasValue());
  EXPECT_FALSE(has.invoke(MetaAny(), MetaAny::ref(scene), std::string("e")).hasValue());
}

TEST_F(ComponentReflection, GetPatchAndSet) {
  ecs::Entity e = scene.registry.create();
  scene.registry.emplace<Pixelize>(e);
  int updates = 0;
  [[maybe_unused]] auto connection = scene.registry.onUpdate<Pixelize>().connectCallable([&](ecs::Registry&, ecs::Entity) { ++updates; });

  auto copy = function("test/designblocks/Pixelize", component_functions::get).invoke(MetaAny(), MetaAny::ref(scene), e);
  ASSERT_TRUE(copy.hasValue());
  EXPECT_TRUE(copy.value().isOwner());
  EXPECT_EQ(copy.value().cast<Pixelize>().horizontalPixelSize, 20);

  // A read-only view of the service does not bind to the writable parameter.
  const SceneService& constScene = scene;
  auto refused = function("test/designblocks/Pixelize", component_functions::get)
                     .invoke(MetaAny(), MetaAny::constRef(constScene), e);
  ASSERT_FALSE(refused.hasValue());
  EXPECT_EQ(refused.error().id(), "UTILS.META_TYPE_INVOKE_FAILED");

  auto patch = function("test/designblocks/Pixelize", component_functions::patch);
  std::function<void(MetaAny)> nothing = [](MetaAny) {};
  ASSERT_TRUE(patch.invoke(MetaAny(), MetaAny::ref(scene), e, nothing).hasValue());
  EXPECT_EQ(updates, 1);  // published although nothing changed
  std::function<void(MetaAny)> grow = [](MetaAny c) { c.cast<Pixelize&>().verticalPixelSize = 40; };
  ASSERT_TRUE(patch.invoke(MetaAny(), MetaAny::ref(scene), e, grow).hasValue());
  EXPECT_EQ(scene.registry.get<Pixelize>(e).verticalPixelSize, 40);
  EXPECT_EQ(updates, 2);
  // An entity without the component is refused without a signal.
  EXPECT_FALSE(patch.invoke(MetaAny(), MetaAny::ref(scene), scene.registry.create(), grow).hasValue());
  EXPECT_EQ(updates, 2);

  // set stores a new component (construct) or replaces it (update), also
  // from a value that converts.
  ecs::Entity m = main.registry.create();
  int constructs = 0;
  int mainUpdates = 0;
  [[maybe_unused]] auto c1 = main.registry.onConstruct<Pixelize>().connectCallable([&](ecs::Registry&, ecs::Entity) { ++constructs; });
  [[maybe_unused]] auto c2 = main.registry.onUpdate<Pixelize>().connectCallable([&](ecs::Registry&, ecs::Entity) { ++mainUpdates; });
  auto set = function("test/designblocks/Pixelize", component_functions::set);
  ASSERT_TRUE(set.invoke(MetaAny(), MetaAny::ref(main), m, Pixelize{}).hasValue());
  EXPECT_EQ(constructs, 1);
  ASSERT_TRUE(set.invoke(MetaAny(), MetaAny::ref(main), m, PixelSpec{7}).hasValue());
  EXPECT_EQ(mainUpdates, 1);
  EXPECT_EQ(main.registry.get<Pixelize>(m).horizontalPixelSize, 7);
  EXPECT_FALSE(set.invoke(MetaAny(), MetaAny::ref(main), m, 3.5).hasValue());
}

TEST_F(ComponentReflection, TagHasNoGetAndPatchesWithAnEmptyValue) {
  auto type = MetaType::fromName("test/Tag");
  auto get = type.getFunction(component_functions::get);
  ASSERT_FALSE(get.hasValue());
  EXPECT_EQ(get.error().id(), "UTILS.META_TYPE_FUNCTION_UNKNOWN");

  ecs::Entity e = scene.registry.create();
  scene.registry.emplace<Tag>(e);
  int updates = 0;
  [[maybe_unused]] auto connection = scene.registry.onUpdate<Tag>().connectCallable([&](ecs::Registry&, ecs::Entity) { ++updates; });
  bool sawEmpty = false;
  std::function<void(MetaAny)> fn = [&](MetaAny c) { sawEmpty = !c; };
  ASSERT_TRUE(type.getFunction(component_functions::patch).value().invoke(MetaAny(), MetaAny::ref(scene), e, fn).hasValue());
  EXPECT_TRUE(sawEmpty);
  EXPECT_EQ(updates, 1);
}

TEST_F(ComponentReflection, MemberAccessorsConvertAndView) {
  Pixelize p;
  MetaAny instance = MetaAny::ref(p);
  auto type = MetaType::fromType<Pixelize>();
  auto h = type.getMember(HashedString("horizontalPixelSize"));
  EXPECT_TRUE(h.getData().set(instance, MetaAny(12.0)));
  EXPECT_EQ(p.horizontalPixelSize, 12);
  NoAccess other;
  MetaAny wrong = MetaAny::ref(other);
  EXPECT_FALSE(h.getData().set(wrong, MetaAny(3)));
  EXPECT_EQ(other.v, 0);
  EXPECT_EQ(h.getAttributes()->at("default").cast<int>(), 20);
  EXPECT_EQ(type.handle().construct().cast<Pixelize>().verticalPixelSize, 20);
  ASSERT_EQ(type.handle().bases().size(), 1u);
  EXPECT_EQ(instance.tryCast<AlphaProps>(), static_cast<AlphaProps*>(&p));
}

TEST_F(ComponentReflection, ReadComponentValues) {
  ecs::Entity e = scene.registry.create();
  scene.registry.emplace<Placement>(e).offset.x = 3;

  auto x = ComponentReflectionUtils::getComponentValue(scene, e, "test/Placement", "offset/x");
  ASSERT_TRUE(x.hasValue());
  EXPECT_FLOAT_EQ(x.value().cast<float>(), 3);
  auto whole = ComponentReflectionUtils::getComponentValue(scene, e, "test/Placement", "");
  ASSERT_TRUE(whole.hasValue());
  EXPECT_FLOAT_EQ(whole.value().cast<Placement>().offset.x, 3);

  struct Case {
    const char* what;
    ecs::Entity block;
    const char* component;
    const char* path;
    const char* id;
  };
  ecs::Entity dead = scene.registry.create();
  scene.registry.destroy(dead);
  ecs::Entity bare = scene.registry.create();
  scene.registry.emplace<Tag>(bare);
  const Case cases[] = {
      {"destroyed block", dead, "nothing/at/all", "x", "UTILS.REFLECTION_BLOCK_NOT_VALID"},
      {"unknown component", e, "test/Unknown", "x", "UTILS.REFLECTION_COMPONENT_NOT_REFLECTED"},
      {"component not set", bare, "test/Placement", "angle", "UTILS.REFLECTION_COMPONENT_NOT_SET"},
      {"type without operations", e, "test/Offset", "x", "UTILS.META_TYPE_FUNCTION_UNKNOWN"},
      {"tag has no get", bare, "test/Tag", "", "UTILS.META_TYPE_FUNCTION_UNKNOWN"},
      {"bad member path", e, "test/Placement", "offset/z", "UTILS.REFLECTION_MEMBER_TYPE_NOT_REFLECTED"},
  };
  for (const auto& c : cases) {
    auto result = ComponentReflectionUtils::getComponentValue(scene, c.block, c.component, c.path);
    ASSERT_FALSE(result.hasValue()) << c.what;
    EXPECT_EQ(result.error().id(), c.id) << c.what;
  }
  auto notSet = ComponentReflectionUtils::getComponentValue(scene, bare, "test/Placement", "angle");
  EXPECT_EQ(std::get<std::int64_t>(notSet.error().entries()[0].info.params.at("entity")),
            static_cast<std::int64_t>(ecs::toIntegral(bare)));
}

TEST_F(ComponentReflection, WriteComponentValues) {
  ecs::Entity e = scene.registry.create();
  scene.registry.emplace<Placement>(e);
  float seen = -1;
  int updates = 0;
  [[maybe_unused]] auto connection = scene.registry.onUpdate<Placement>().connectCallable([&](ecs::Registry& r, ecs::Entity entity) {
    ++updates;
    seen = r.get<Placement>(entity).offset.y;
  });

  ASSERT_TRUE(ComponentReflectionUtils::setComponentValue(scene, e, "test/Placement", "offset/y", MetaAny(2)).hasValue());
  EXPECT_FLOAT_EQ(scene.registry.get<Placement>(e).offset.y, 2);
  EXPECT_FLOAT_EQ(seen, 2);
  EXPECT_EQ(updates, 1);

  // A member path that names nothing fails, after the update signal.
  auto missing = ComponentReflectionUtils::setComponentValue(scene, e, "test/Placement", "offset/z", MetaAny(1));
  ASSERT_FALSE(missing.hasValue());
  EXPECT_EQ(missing.error().id(), "UTILS.REFLECTION_KEY_PATH_MEMBER_MISSING");
  EXPECT_EQ(updates, 2);

  ecs::Entity bare = scene.registry.create();
  auto lacking = ComponentReflectionUtils::setComponentValue(scene, bare, "test/Placement", "angle", MetaAny(1));
  ASSERT_FALSE(lacking.hasValue());
  EXPECT_EQ(lacking.error().id(), "UTILS.REFLECTION_ENTITY_MISSING_COMPONENT");
  EXPECT_EQ(param(lacking.error(), "optionalType"), "");
  EXPECT_EQ(lacking.error().getMessage(), "Entity ID " + std::to_string(ecs::toIntegral(bare)) +
                                              " doesn't have component \"test/Placement\".\n");

  auto unknown = ComponentReflectionUtils::setComponentValue(scene, e, "test/Unknown", "angle", MetaAny(1));
  ASSERT_FALSE(unknown.hasValue());
  EXPECT_EQ(unknown.error().id(), "UTILS.REFLECTION_TYPE_NOT_REFLECTED");

  scene.registry.destroy(e);
  auto dead = ComponentReflectionUtils::setComponentValue(scene, e, "test/Placement", "angle", MetaAny(1));
  ASSERT_FALSE(dead.hasValue());
  EXPECT_EQ(dead.error().id(), "UTILS.REFLECTION_BLOCK_NOT_VALID");
  EXPECT_EQ(updates, 2);

  // A tag reaches the key-path write with an empty instance.
  ecs::Entity tagged = scene.registry.create();
  scene.registry.emplace<Tag>(tagged);
  auto tag = ComponentReflectionUtils::setComponentValue(scene, tagged, "test/Tag", "x", MetaAny(1));
  ASSERT_FALSE(tag.hasValue());
  EXPECT_EQ(tag.error().id(), "UTILS.REFLECTION_KEY_PATH_MEMBER_MISSING");
}

}  // namespace
}  // namespace qor::reflection
