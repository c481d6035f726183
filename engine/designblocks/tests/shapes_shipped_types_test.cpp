// Each shipped shape type is what a new shape type copied from it would be:
// the block-type registration names its class under its key, a new shape
// carries its props at their defaults, its document form keeps every
// reflected member, and its own type registers the reflection of its props
// (the setup record in its source: its call publishes every entry anew,
// whatever registered them before), whose defaults are the props' initial
// values.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/line_shape_block.h"
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/designblocks/blocks/shapes/vector_path_shape_block.h"
#include "engine/designblocks/registration/block_type_registration.h"
#include "engine/designblocks/tests/shapes_block_fixture.h"
#include "engine/ecs/meta_any.h"
#include "engine/ecs/meta_handles.h"
#include "engine/reflection/component_reflection.h"
#include "engine/reflection/meta_type.h"

namespace qor::designblocks {
namespace {

template <typename TBlock>
struct ShippedShape : testing::ShapesBlockFixture {};

using ShippedShapeTypes = ::testing::Types<RectShapeBlock, EllipseShapeBlock, LineShapeBlock, PolygonShapeBlock,
                                           StarShapeBlock, VectorPathBlock>;
TYPED_TEST_SUITE(ShippedShape, ShippedShapeTypes);

// What a registration of a component type publishes: its per-component
// functions and its members. Registering a type again replaces its entries
// with new ones, so a call that registers the type leaves none of them as
// it was, whichever registration ran before it (the module's, in another
// test), and a call that leaves the type to another registration leaves
// them all.
struct PublishedEntries {
  std::vector<ecs::MetaFuncHandle> functions;
  std::vector<ecs::MetaDataHandle> members;
};

template <typename Props>
PublishedEntries publishedEntries() {
  const reflection::MetaType meta = reflection::MetaType::fromType<Props>();
  PublishedEntries entries;
  for (const reflection::HashedString& id :
       {reflection::component_functions::registerComponentEvents,
        reflection::component_functions::addComponentUpdatedEventCallback,
        reflection::component_functions::addComponentUpdatedImmediateEventCallback}) {
    entries.functions.push_back(meta.handle().func(id.value()));
  }
  for (const reflection::MetaTypeMember& member : meta.getMembers()) entries.members.push_back(member.getData());
  return entries;
}

// The number a float, 32-bit integer or bool member holds.
std::optional<double> numberIn(const ecs::MetaAny& value) {
  if (const auto* f = value.tryCast<float>()) return *f;
  if (const auto* i = value.tryCast<std::int32_t>()) return *i;
  if (const auto* b = value.tryCast<bool>()) return *b ? 1.0 : 0.0;
  return std::nullopt;
}

// Another value of the member's type than `value`, within every published
// limit of this file's props; empty for a type the test does not vary.
ecs::MetaAny changed(const ecs::MetaAny& value) {
  if (const auto* f = value.tryCast<float>()) return ecs::MetaAny(*f + 0.25f);
  if (const auto* i = value.tryCast<std::int32_t>()) return ecs::MetaAny(*i + 2);
  if (const auto* s = value.tryCast<std::string>()) return ecs::MetaAny(*s + "M0 0L10 10");
  return {};
}

TYPED_TEST(ShippedShape, IsRegisteredSavedLoadedAndReflectedByItsOwnType) {
  using Block = TypeParam;
  using Props = typename Block::Props;
  DesignBlocksRegistry types;
  registerBuiltInBlockTypes(types);
  registerDesignBlocksModuleBlockTypes(types);
  auto* type = dynamic_cast<Block*>(types.tryGet(Block::kTypeKey));
  ASSERT_NE(type, nullptr) << Block::kTypeKey;

  const Entity shape = this->make(*type, Block::kTypeKey);
  ASSERT_TRUE(this->reg().template allOf<Props>(shape));
  if constexpr (!std::is_empty_v<Props>) {
    EXPECT_EQ(this->reg().template get<Props>(shape), Props{});
  }

  const PublishedEntries before = publishedEntries<Props>();
  type->registerPropsReflection();
  const PublishedEntries after = publishedEntries<Props>();
  for (std::size_t i = 0; i < after.functions.size(); ++i) {
    EXPECT_TRUE(after.functions[i].isValid()) << Block::kTypeKey << ": function " << i;
    EXPECT_FALSE(after.functions[i] == before.functions[i])
        << Block::kTypeKey << ": function " << i << " is not published by the type's own registration";
  }
  for (const ecs::MetaDataHandle& member : after.members) {
    EXPECT_EQ(std::ranges::count(before.members, member), 0)
        << Block::kTypeKey << ": a member is not published by the type's own registration";
  }
  const reflection::MetaType meta = type->getPropsMetaType();
  ASSERT_EQ(meta, reflection::MetaType::fromType<Props>()) << Block::kTypeKey;
  ASSERT_TRUE(meta.getName().hasValue()) << Block::kTypeKey;
  EXPECT_EQ(reflection::MetaType::fromName(meta.getName().value()), meta);

  // Each member publishes the initial value as its default; a new value
  // written through it is kept by a save and a load.
  ecs::MetaAny edited(std::in_place_type<Props>);
  int written = 0;
  for (const reflection::MetaTypeMember& member : meta.getMembers()) {
    const std::string name = reflection::MetaType::getMemberName(member);
    const ecs::MetaAny initial = reflection::MetaType::getMemberValue(member, ecs::MetaAny(Props{}));
    const auto attributes = member.getAttributes();
    ASSERT_TRUE(attributes) << name;
    if (const auto found = attributes->find("default"); found != attributes->end()) {
      EXPECT_EQ(numberIn(found->second), numberIn(initial)) << name;
    }
    const ecs::MetaAny next = changed(initial);
    if (!next) continue;
    ASSERT_TRUE(member.getData().set(edited, next)) << name;
    ++written;
  }
  const Entity loaded = this->make(*type, Block::kTypeKey);
  if constexpr (std::is_empty_v<Props>) {
    EXPECT_EQ(written, 0);
    ASSERT_TRUE(this->load(*type, loaded, this->save(*type, shape)).hasValue());
    EXPECT_TRUE(this->reg().template allOf<Props>(loaded));
  } else {
    const Props props = *edited.tryCast<Props>();
    EXPECT_GT(written, 0);
    EXPECT_NE(props, Props{});
    this->reg().template replace<Props>(shape, props);
    ASSERT_TRUE(this->load(*type, loaded, this->save(*type, shape)).hasValue());
    EXPECT_EQ(this->reg().template get<Props>(loaded), props);
  }
}

}  // namespace
}  // namespace qor::designblocks
