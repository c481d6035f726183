// The check that every block a step's document would write has a registered
// type, answered from the type keys seen (BlockTypeKeysSeen) where it can
// be, held to the walk over the blocks to write: the same error, naming the
// same key, after every edit of a seeded run.
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/scene/scene_components.h"
#include "engine/serialize/block_type_keys_seen.h"
#include "engine/serialize/scene_document_writing.h"
#include "engine/serialize/tests/serializer_fixture.h"

namespace qor::editor::testing {
namespace {

constexpr const char* kRegistered[] = {"//velmar.qor/graphic", "//velmar.qor/image", "//velmar.qor/page",
                                       "//velmar.qor/fill/image"};

struct TypeKeysSeenFixture : SerializerFixture {
  TypeKeysSeenFixture() { seen = &services.add(std::make_unique<serialize::BlockTypeKeysSeen>()); }

  // The step's answer against the walk's: both fail naming the same key, or
  // both succeed.
  void expectSameAnswer(Entity sceneBlock, const std::string& context) {
    const auto expected = sceneio::unregisteredTypeToWrite(reg(), *types, sceneio::sceneToWrite(reg(), sceneBlock));
    const auto kept = serializer->keepDocumentRecords(services, sceneBlock);
    if (!expected) {
      EXPECT_TRUE(kept) << context << ": " << (kept ? "" : kept.error().getMessage());
      return;
    }
    ASSERT_FALSE(kept) << context << ": the walk finds " << *expected;
    EXPECT_EQ(kept.error().getMessageText(),
              "Could not write the scene: Tried to serialize designblock " + *expected + " that is not registered.")
        << context;
  }

  serialize::BlockTypeKeysSeen* seen = nullptr;
};

// One random edit of what decides the check: blocks made, destroyed, given
// unknown, registered or no type keys, generated, made page titles or moved
// to another scene, and an unknown type registered.
std::string randomEdit(TypeKeysSeenFixture& f, std::mt19937& rng, std::vector<Entity>& blocks, Entity scene,
                       Entity other, const std::vector<std::string>& unknown) {
  auto& reg = f.reg();
  const auto pick = [&](auto& list) { return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)]; };
  const int op = std::uniform_int_distribution<int>(0, 9)(rng);
  if (op <= 1 || blocks.empty()) {
    const Entity b = f.create(pick(kRegistered));
    reg.emplaceOrReplace<scene::SceneRef>(b, scene::SceneRef{scene});
    blocks.push_back(b);
    return "made";
  }
  const std::size_t at = std::uniform_int_distribution<std::size_t>(0, blocks.size() - 1)(rng);
  const Entity b = blocks[at];
  switch (op) {
    case 2:
      reg.destroy(b);
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(at));
      return "destroyed";
    case 3:
      if (reg.allOf<db::DesignBlockType>(b)) {
        reg.patch<db::DesignBlockType>(b, [&](auto& t) { t.key = pick(unknown); });
      } else {
        reg.emplace<db::DesignBlockType>(b, db::DesignBlockType{pick(unknown)});
      }
      return "given an unknown key";
    case 4:
      reg.emplaceOrReplace<db::DesignBlockType>(b, db::DesignBlockType{pick(kRegistered)});
      return "given a registered key";
    case 5:
      reg.remove<db::DesignBlockType>(b);
      return "left without a key";
    case 6:
      if (reg.allOf<db::GeneratedDesignBlockTag>(b)) {
        reg.remove<db::GeneratedDesignBlockTag>(b);
      } else {
        reg.emplace<db::GeneratedDesignBlockTag>(b);
      }
      return "generated or not";
    case 7:
      reg.emplaceOrReplace<db::DesignBlockKind>(b, db::DesignBlockKind{rng() % 2 ? "pageTitle" : "graphic"});
      return "made a page title or not";
    case 8:
      reg.emplaceOrReplace<scene::SceneRef>(b, scene::SceneRef{rng() % 2 ? other : scene});
      return "moved to a scene";
    default:
      if (rng() % 8 == 0 && f.types->tryGet(unknown[0]) == nullptr) {
        f.types->add(unknown[0], std::make_unique<TestGraphic>());
        return "an unknown key registered";
      }
      return "nothing";
  }
}

TEST_F(TypeKeysSeenFixture, SeededEditsGiveTheWalksAnswer) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    reg().clear();
    // Registrations stay: each run has unknown keys of its own.
    const std::vector<std::string> unknown{"//test/unknown-a" + std::to_string(seed),
                                           "//test/unknown-b" + std::to_string(seed)};
    std::mt19937 rng(seed);
    const Built built = buildScene();
    const Entity other = create("//velmar.qor/scene");
    std::vector<Entity> blocks{built.graphic, built.page};
    for (int step = 0; step < 300; ++step) {
      const std::string edit = randomEdit(*this, rng, blocks, built.scene, other, unknown);
      expectSameAnswer(built.scene, "step " + std::to_string(step) + ": " + edit);
      if (step % 37 == 0) expectSameAnswer(ecs::nullEntity, "the newest scene, step " + std::to_string(step));
      if (HasFatalFailure()) return;
    }
  }
}

// An unknown key on a block the document leaves out (a generated block, a
// page title, a block of another scene) fails no step; on a written block
// it names that block's key, also when the block took it through an update.
TEST_F(TypeKeysSeenFixture, UnknownKeysFailOnlyWrittenBlocks) {
  const Built built = buildScene();
  const Entity other = create("//velmar.qor/scene");
  ASSERT_TRUE(serializer->keepDocumentRecords(services, built.scene));
  struct Case {
    const char* name;
    void (*leaveOut)(ecs::Registry&, Entity, Entity);
  } cases[] = {
      {"generated", [](ecs::Registry& r, Entity b, Entity) { r.emplace<db::GeneratedDesignBlockTag>(b); }},
      {"page title", [](ecs::Registry& r, Entity b, Entity) {
         r.emplaceOrReplace<db::DesignBlockKind>(b, db::DesignBlockKind{"pageTitle"});
       }},
      {"other scene", [](ecs::Registry& r, Entity b, Entity o) {
         r.emplaceOrReplace<scene::SceneRef>(b, scene::SceneRef{o});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Entity b = create("//velmar.qor/graphic");
    reg().emplaceOrReplace<scene::SceneRef>(b, scene::SceneRef{built.scene});
    c.leaveOut(reg(), b, other);
    reg().patch<db::DesignBlockType>(b, [](auto& t) { t.key = "//test/left-out"; });
    EXPECT_TRUE(serializer->keepDocumentRecords(services, built.scene));
    reg().destroy(b);
  }
  reg().patch<db::DesignBlockType>(built.graphic, [](auto& t) { t.key = "//test/written"; });
  const auto kept = serializer->keepDocumentRecords(services, built.scene);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().getMessageText(),
            "Could not write the scene: Tried to serialize designblock //test/written that is not registered.");
  reg().remove<db::DesignBlockType>(built.graphic);
  const auto untyped = serializer->keepDocumentRecords(services, built.scene);
  ASSERT_FALSE(untyped);
  EXPECT_EQ(untyped.error().getMessageText(),
            "Could not write the scene: Tried to serialize designblock  that is not registered.");
}

}  // namespace
}  // namespace qor::editor::testing
