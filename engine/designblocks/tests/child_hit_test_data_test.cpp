/*
 * Builds small block trees directly in an entity registry and checks how
 * hittest::visitChildHitTestData walks the children of one type key. The fixture registers one
 * counting block type under two keys, and its visit helper gathers each visited entity with the
 * left edge of its first hit area. Because a built area's left edge equals the running build
 * count, the gathered numbers show whether data was found or built, and how often. The tests cover
 * order, skipped children, data kept between visits, and a key with no registered type.
 */
#include "engine/designblocks/base/child_hit_test_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {
namespace {

using hittest::HitTestData;

// Builds data whose first area is (built, 0, 0, 0), counting its builds.
class CountingHitType final : public DesignBlock<CountingHitType, Camera> {
 public:
  void updateHitTestData(SceneEntitiesService& entities, DesignBlocksRegistry& /*registry*/,
                         Entity block) const override {
    HitTestData data;
    // Incremented before use, so the first build stores 1 and a needless second build would store
    // 2.
    data.areas[0].left = static_cast<float>(++builds);
    entities.registry.emplaceOrReplace<HitTestData>(block, std::move(data));
  }
  // Mutable because the build hook is const, yet has to count its calls.
  mutable int builds = 0;
};

class ChildHitTestDataTest : public ::testing::Test {
 protected:
  ChildHitTestDataTest() {
    scene_ = &services.add(std::make_unique<SceneEntitiesService>());
    types_ = &services.add(std::make_unique<DesignBlocksRegistry>());
    // The two keys get separate objects, so a build for a graphic child would not be counted in
    // text_.
    text_ = &types_->add("//test/text", std::make_unique<CountingHitType>());
    types_->add("//test/graphic", std::make_unique<CountingHitType>());
  }
  ecs::Registry& reg() { return scene_->registry; }
  Entity child(Entity parent, const std::string& key) {
    const Entity e = reg().create();
    reg().emplace<DesignBlockType>(e, DesignBlockType{key});
    reg().emplace<scene::Parent>(e, scene::Parent{parent});
    // The first child creates the parent's list. Push order is the child order that the visits are
    // checked against.
    reg().getOrEmplace<scene::Children>(parent).value.push_back(e);
    return e;
  }
  std::vector<std::pair<Entity, float>> visit(Entity parent, const std::string& key) {
    std::vector<std::pair<Entity, float>> seen;
    hittest::visitChildHitTestData(*scene_, *types_, parent, key, [&](Entity e, HitTestData data) {
      seen.emplace_back(e, data.areas[0].left);
      data.areas[0].left = -1.0f;  // a copy: the block keeps its own
    });
    return seen;
  }

  core::ServiceRegistry services;
  SceneEntitiesService* scene_ = nullptr;
  DesignBlocksRegistry* types_ = nullptr;
  IDesignBlock* text_ = nullptr;
};

// Children of the key are visited in child order; one without data has it
// built first (once), one with data keeps it; other keys and dead children
// are passed over.
TEST_F(ChildHitTestDataTest, VisitsTheChildrenOfOneTypeInOrderBuildingMissingData) {
  const Entity page = reg().create();
  const Entity first = child(page, "//test/text");
  const Entity graphic = child(page, "//test/graphic");
  const Entity second = child(page, "//test/text");
  // 42 cannot be mistaken for a build count here, so a rebuild of this child would show.
  reg().emplace<HitTestData>(second).areas[0].left = 42.0f;
  const Entity gone = child(page, "//test/text");
  reg().destroy(gone);
  // The searched key is a prefix of this one, so matching by prefix instead of by equality would
  // visit it.
  const Entity prefixed = child(page, "//test/text2");

  const auto seen = visit(page, "//test/text");
  const std::vector<std::pair<Entity, float>> expected{{first, 1.0f}, {second, 42.0f}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(static_cast<CountingHitType*>(text_)->builds, 1);
  EXPECT_FALSE(reg().allOf<HitTestData>(graphic));
  EXPECT_FALSE(reg().allOf<HitTestData>(prefixed));

  // Still 1 for the first child: neither the visitor's -1 nor the 2 of a second build.
  EXPECT_EQ(visit(page, "//test/text"), expected) << "built data is kept, and the visitor's changes are its own";
  EXPECT_EQ(static_cast<CountingHitType*>(text_)->builds, 1);
  EXPECT_TRUE(visit(reg().create(), "//test/text").empty()) << "no children";
}

TEST_F(ChildHitTestDataTest, AnUnregisteredTypeThatNeedsDataEndsTheProcess) {
  const Entity page = reg().create();
  reg().emplace<HitTestData>(child(page, "//test/unknown"));
  EXPECT_EQ(visit(page, "//test/unknown").size(), 1u) << "data present: no type needed";
  // This second child has no data, so the visit has to look up the type and ends there.
  child(page, "//test/unknown");
  EXPECT_DEATH(visit(page, "//test/unknown"), "Key not found!");
}

}  // namespace
}  // namespace qor::designblocks
