// The scope checks find a plain key's member in the key table; every other
// key goes by key path through the reflection the main module registers.
// These tests hold the table to that reflection: the same keys in the same
// order, and on records drawn at random the same reads and writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/scope_key_table.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/entities/entities_service.h"
#include "engine/mainmodule/tests/qorin_module_test_support.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/settings/global_scopes.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/reflection/meta_type.h"
#include "engine/reflection/reflection_utils.h"
#include "engine/settings/settings_access.h"
#include "engine/types/scopes.h"

namespace qor {
namespace {

using designblocks::CorrespondingScopeKeys;
using reflection::MetaAny;
using reflection::ReflectionUtils;
using types::GlobalScopes;
using types::GlobalScopeState;
using types::Scopes;

// The member paths of a reflected record, depth first in registration order.
void collectKeyPaths(const reflection::MetaType& type, const std::string& prefix, std::vector<std::string>& out) {
  // A member that is itself a record adds no path of its own, only those of its members, with its
  // name and a slash in front: a record "layer" with a member "move" gives "layer/move".
  for (const auto& member : type.getMembers()) {
    const std::string name = prefix + reflection::MetaType::getMemberName(member);
    const reflection::MetaType memberType = member.getType();
    if (memberType.getKind() == reflection::MetaTypeKind::Record) {
      collectKeyPaths(memberType, name + "/", out);
    } else {
      out.push_back(name);
    }
  }
}

std::vector<std::string> keyPathsOf(const char* record) {
  std::vector<std::string> paths;
  // Finds the record by its registered name, so the main module must have been initialized before;
  // the fixture's engine member sees to that.
  collectKeyPaths(reflection::MetaType::fromName(record), "", paths);
  return paths;
}

// Keys the table does not hold: they take the key path's way, wildcards and
// errors included.
const std::vector<std::string> kOtherKeys = {
    "layer/*", "editor/*", "*", "layer", "", "no/such", "layer/move/x", "Layer/move", "layer//move",
    "/layer/move", "layer/move/", "design/style", "layer/mov", "editor/zoomx", "legacyDesignStyle", "version"};

// Holds two registries: engine is there for the reflection its start-up registers, while services
// holds only the scene and main entities the scope functions work on. The block carries the scopes
// component that each read and write goes to.
class ScopeKeyTable : public ::testing::Test {
 protected:
  ScopeKeyTable() {
    // The registry owns both services; the pointers kept here are valid for as long as the
    // fixture's services member.
    scene = &services.add(std::make_unique<entities::SceneEntitiesService>());
    main = &services.add(std::make_unique<entities::MainEntitiesService>());
    block = scene->registry.create();
    scene->registry.emplace<designblocks::DesignBlockScopes>(block);
  }

  std::vector<std::string> allKeys() const {
    // Table keys come first, then the others, so that both ways of looking up a key go through the
    // same comparisons.
    std::vector<std::string> keys(designblocks::plainScopeKeys().begin(), designblocks::plainScopeKeys().end());
    keys.insert(keys.end(), kOtherKeys.begin(), kOtherKeys.end());
    return keys;
  }

  testing::ModuleServices engine;
  core::ServiceRegistry services;
  entities::SceneEntitiesService* scene = nullptr;
  entities::MainEntitiesService* main = nullptr;
  ecs::Entity block{};
};

TEST_F(ScopeKeyTable, HoldsTheReflectedKeyPathsInTheirOrder) {
  const auto& table = designblocks::plainScopeKeys();
  EXPECT_EQ(keyPathsOf("qor/types/Scopes"), std::vector<std::string>(table.begin(), table.end()));
  std::vector<std::string> global;
  const GlobalScopes scopes;
  // GlobalScopes has a member for only some keys. Filtering the table by a non-null lookup keeps
  // the table's order, so the comparison below checks membership and order at once.
  for (const auto key : table) {
    if (designblocks::findGlobalScopeState(scopes, key)) global.emplace_back(key);
  }
  EXPECT_EQ(keyPathsOf("qor/types/GlobalScopes"), global);
  // Null from both lookups is what marks a key as one for the key path, near misses such as
  // "layer//move" and "layer/mov" included.
  for (const auto& key : kOtherKeys) {
    EXPECT_EQ(designblocks::findScopeFlag(Scopes{}, key), nullptr) << key;
    EXPECT_EQ(designblocks::findGlobalScopeState(scopes, key), nullptr) << key;
  }
}

// Random records, then every key read and written through the scope
// functions and through the reflection's key paths: the same values, the
// same errors, the same records afterwards.
TEST_F(ScopeKeyTable, ReadsAndWritesAsTheReflectionDoes) {
  const std::vector<std::string> none;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    // Seeding with the loop counter makes the draws repeat from run to run, so the seed in a
    // failure's trace is enough to get the same records again.
    std::mt19937 random(seed);
    // One range serves both records: a state is the number cast directly, and a flag is on for 1
    // and 2, so about two flags in three are on.
    std::uniform_int_distribution<int> pick(0, 2);
    Scopes flags;
    GlobalScopes states;
    for (const auto key : designblocks::plainScopeKeys()) {
      *designblocks::findScopeFlag(flags, key) = pick(random) != 0;
      if (auto* state = designblocks::findGlobalScopeState(states, key)) *state = GlobalScopeState(pick(random));
    }
    for (const auto& key : allKeys()) {
      SCOPED_TRACE(key);
      const CorrespondingScopeKeys keys{key, none};
      auto& component = scene->registry.get<designblocks::DesignBlockScopes>(block);
      // Both records are set back for every key, because the writes at the end of the previous
      // round changed them. The cast assigns the Scopes part of the component and nothing else.
      static_cast<Scopes&>(component) = flags;
      settings::QORSettings& record = settings::getSettings(main->registry);
      record.globalScopes = states;

      const auto flag = designblocks::isScopeEnabled(*scene, keys, block);
      const auto flagByPath = ReflectionUtils::getValueByKeyPath(key, MetaAny::constRef(flags));
      // A path can also lead to something that is no bool, such as a nested record. The cast then
      // gives null, and the scope function is expected to fail just as for an unknown key.
      const bool* expectedFlag = flagByPath.hasValue() ? flagByPath.value().tryCast<bool>() : nullptr;
      // Has to stop the test on a mismatch, since the branches below take the value or the error
      // without asking again.
      ASSERT_EQ(flag.hasValue(), expectedFlag != nullptr);
      if (expectedFlag) {
        EXPECT_EQ(flag.value(), *expectedFlag);
      } else {
        // Reading a flag has a message of its own, the same for every kind of bad key, and it ends
        // in a line break.
        EXPECT_EQ(flag.error().getMessage(), "Invalid scope: " + key + "\n");
      }

      const auto state = designblocks::getGlobalScope(record, keys);
      const auto stateByPath = ReflectionUtils::getValueByKeyPath(key, MetaAny::constRef(states));
      const auto* expectedState = stateByPath.hasValue() ? stateByPath.value().tryCast<GlobalScopeState>() : nullptr;
      // For a global scope that cannot be read only the failure is compared, not its message.
      ASSERT_EQ(state.hasValue(), expectedState != nullptr);
      if (expectedState) {
        EXPECT_EQ(state.value(), *expectedState);
      }

      const bool on = pick(random) != 0;
      // The path writes into a copy, so flags stays the starting point for the next key.
      Scopes flagsByPath = flags;
      const auto flagWrittenByPath = ReflectionUtils::setValueByKeyPath(key, MetaAny::ref(flagsByPath), MetaAny(on));
      EXPECT_EQ(designblocks::setScopeEnabled(*scene, keys, block, on).hasValue(), flagWrittenByPath.hasValue());
      // Comparing the whole record shows a write that reached a wrong or an additional member, and
      // that a failed write left the same record as the path did.
      EXPECT_TRUE(static_cast<const Scopes&>(scene->registry.get<designblocks::DesignBlockScopes>(block)) ==
                  flagsByPath);

      const auto newState = GlobalScopeState(pick(random));
      GlobalScopes statesByPath = states;
      const auto stateWrittenByPath =
          ReflectionUtils::setValueByKeyPath(key, MetaAny::ref(statesByPath), MetaAny(newState));
      const auto stateWritten = designblocks::setGlobalScope(*main, keys, newState);
      ASSERT_EQ(stateWritten.hasValue(), stateWrittenByPath.hasValue());
      // Unlike the flag write above, a failed global write must give the very message of the key
      // path.
      if (!stateWritten.hasValue()) {
        EXPECT_EQ(stateWritten.error().getMessage(), stateWrittenByPath.error().getMessage());
      }
      EXPECT_TRUE(settings::getSettings(main->registry).globalScopes == statesByPath);
    }
  }
}

}  // namespace
}  // namespace qor
