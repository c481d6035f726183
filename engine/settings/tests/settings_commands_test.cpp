/*
 * Exercises the settings commands from queueing to answer. Most tests queue commands with run, let
 * update carry them out, and then look at the collected answers, the settings record and the count
 * of immediate SettingsChangedEvents. Others examine what execute refuses before queueing, how the
 * module registers its commands, the reflected determineType function, and the command bodies
 * called directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/commands/command_registry.h"
#include "engine/commands/command_systems.h"
#include "engine/commands/execute.h"
#include "engine/entities/entity_destroy_system.h"
#include "engine/reflection/meta_type.h"
#include "engine/settings/settings_commands.h"
#include "engine/settings/settings_events.h"
#include "engine/settings/tests/settings_fixture.h"
#include "engine/utils/lifetime.h"

namespace qor::settings {
namespace {

using commands::Arguments;
using reflection::MetaAny;
using reflection::MetaType;

// The listener and the command callbacks capture this and write into the members below, so a test
// reads answers and changes after update and resets them itself when it runs several cases.
class SettingsCommandsTest : public ::testing::Test {
 protected:
  SettingsCommandsTest() {
    connectSettingsChangedEvents(lifeTime, *fixture.main, *fixture.dispatchers);
    fixture.dispatchers->immediateDispatcher.sink<SettingsChangedEvent>().connectCallable(
        [this](const SettingsChangedEvent&) { ++changes; });
  }

  // Queues the command and records what its callback receives.
  Result<void> run(const char* name, Arguments arguments) {
    // The returned result tells whether the command was accepted into the queue. What the body
    // makes of it arrives later in answers, so a command can be accepted here and still fail.
    return execute(fixture.services, name, arguments,
                   [this](const Result<MetaAny>& result) { answers.push_back(result); });
  }

  // The command passes of one update: named commands, answers, clean-up.
  void update() {
    auto executeSystem = commands::makeExecuteCommandSystem(*fixture.main);
    commands::CommandCallbackSystem callbacks;
    fixture.queue->beginUpdate();
    // Each turn takes one batch through all passes before the next is taken, so a get queued after
    // a set sees the written value.
    while (auto batch = fixture.queue->takeBatch()) {
      // The order of the four steps matters: the batch must be in main before the execute pass can
      // find its commands, the callbacks hand on what that pass produced, and the tagged entities
      // go last, so that the next batch starts without them.
      commands::CommandQueue::commitBatch(*batch, *fixture.main);
      executeSystem->update(fixture.services);
      callbacks.update(fixture.services);
      fixture.main->destroyEntities(fixture.registry().storage<entities::EntityDestroyTag>());
    }
  }

  testing::SettingsServices fixture;
  utils::LifeTime lifeTime;
  // Filled in the order the callbacks run, which the tests rely on when they pick an answer by
  // index.
  std::vector<Result<MetaAny>> answers;
  int changes = 0;
};

TEST_F(SettingsCommandsTest, SetThenGetDeliversTheWrittenValue) {
  ASSERT_TRUE(run("qor/settings/set", {std::string("grid/spacingX"), 12.5f}).hasValue());
  ASSERT_TRUE(run("qor/settings/get", {std::string("grid/spacingX")}).hasValue());
  EXPECT_TRUE(answers.empty());  // nothing runs before the update
  update();
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers[0].hasValue());
  EXPECT_FALSE(answers[0].value().isValid());  // the set answers with no value
  ASSERT_TRUE(answers[1].hasValue());
  // 12.5 has an exact binary form, so comparing floats for equality holds here.
  EXPECT_EQ(answers[1].value().cast<float>(), 12.5f);
  EXPECT_EQ(fixture.settings().grid.spacingX, 12.5f);
  // The one change comes from the set; the get announces nothing.
  EXPECT_EQ(changes, 1);
}

TEST_F(SettingsCommandsTest, ASuccessfulSetIsAnnouncedOnBothDispatchers) {
  int queued = 0;
  fixture.dispatchers->queuedDispatcher.sink<SettingsChangedEvent>().connectCallable(
      [&](const SettingsChangedEvent&) { ++queued; });
  ASSERT_TRUE(run("qor/settings/set", {std::string("page/title/separator"), std::string("|")}).hasValue());
  update();
  EXPECT_EQ(fixture.settings().page.title.separator, "|");
  EXPECT_EQ(changes, 1);
  // The queued listener must wait for its own dispatcher's update, which the command passes do not
  // trigger.
  EXPECT_EQ(queued, 0);
  fixture.dispatchers->queuedDispatcher.update();
  EXPECT_EQ(queued, 1);
}

// An event does not prove that a value changed: a set that fails on the type, the member or the
// value is still announced. A key that cannot become a URI fails earlier, with no announcement.
TEST_F(SettingsCommandsTest, AFailedSetChangesNothingAndIsAnnouncedUnlessTheKeyIsNoURI) {
  struct Case {
    const char* name;
    Arguments arguments;
    ErrorId error;
    // The expected number of immediate events for the case, 1 or 0.
    int announced;
  };
  const std::vector<Case> cases = {
      {"wrong type", {std::string("grid/enabled"), std::string("yes")}, ErrorId::UTILS_REFLECTION_SET_MEMBER_FAILED, 1},
      {"unknown key", {std::string("grid/noSuchMember"), true}, ErrorId::UTILS_REFLECTION_KEY_PATH_MEMBER_MISSING, 1},
      {"not finite", {std::string("grid/spacingX"), std::numeric_limits<double>::infinity()},
       ErrorId::EDITOR_VALUE_NOT_FINITE, 1},
      {"key is no URI", {std::string("grid/sp\xC3\xA4"), 1.0f}, ErrorId::UTILS_URI_NON_ASCII, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    // A copy taken before the command is queued, so that any partial write by the failing set
    // would show in the comparison.
    const QORSettings before = fixture.settings();
    changes = 0;
    // Queueing succeeds even for these arguments, because their count and the key's type are
    // right; the failure shows in the answer.
    ASSERT_TRUE(run("qor/settings/set", c.arguments).hasValue());
    update();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_FALSE(answers[0].hasValue());
    EXPECT_TRUE(answers[0].error().contains(c.error)) << answers[0].error().getMessage();
    EXPECT_TRUE(fixture.settings() == before);
    EXPECT_EQ(changes, c.announced);
  }
}

// The key ends in the two UTF-8 bytes of a non-ASCII letter, which gives the same error as for a
// set.
TEST_F(SettingsCommandsTest, GetOfAKeyThatIsNoURIFailsLikeSet) {
  ASSERT_TRUE(run("qor/settings/get", {std::string("page/titl\xC3\xA9")}).hasValue());
  update();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers[0].hasValue());
  EXPECT_TRUE(answers[0].error().contains(ErrorId::UTILS_URI_NON_ASCII));
  EXPECT_EQ(changes, 0);
}

// Looks at the moment of queueing alone. update is never called, so no command body runs and the
// keys, such as "a", need not name a setting.
TEST_F(SettingsCommandsTest, ExecuteChecksCountAndKeyTypeOnly) {
  struct Case {
    const char* name;
    Arguments arguments;
    // Empty means that the command must be accepted and queued.
    std::optional<ErrorId> error;
  };
  const std::vector<Case> cases = {
      {"qor/settings/set", {std::string("a"), 1, 2}, ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT},
      {"qor/settings/set", {std::string("a")}, ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT},
      {"qor/settings/set", {7, true}, ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH},
      {"qor/settings/get", {}, ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT},
      {"qor/settings/get", {std::string("a"), 1}, ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT},
      {"qor/settings/get", {1.5}, ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH},
      // The value of a set may have any type; the body decides.
      {"qor/settings/set", {std::string("grid/enabled"), types::makeSRGBColor(1, 1, 1, 1)}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    // Dropping the batch of an earlier case makes the sizes below count this case alone.
    fixture.queue->batches.clear();
    auto result = run(c.name, c.arguments);
    if (c.error) {
      ASSERT_FALSE(result.hasValue());
      EXPECT_TRUE(result.error().contains(*c.error)) << result.error().getMessage();
      EXPECT_TRUE(fixture.queue->batches.empty());
    } else {
      EXPECT_TRUE(result.hasValue());
      EXPECT_EQ(fixture.queue->batches.size(), 1u);
    }
  }
}

TEST_F(SettingsCommandsTest, GetReadsEveryKindOfSetting) {
  ASSERT_TRUE(run("qor/settings/get", {std::string("qor://page/title")}).hasValue());
  ASSERT_TRUE(run("qor/settings/get", {std::string("doubleClickSelectionMode")}).hasValue());
  ASSERT_TRUE(run("qor/settings/get", {std::string("features/effectsEnabled")}).hasValue());
  ASSERT_TRUE(run("qor/settings/get", {std::string("page/nope")}).hasValue());
  update();
  // The failing get for "page/nope" answers as well, so the four answers line up with the four
  // calls and the failure does not stop the others.
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0].value().cast<PageTitleSettings>(), PageTitleSettings{});
  EXPECT_EQ(answers[1].value().cast<DoubleClickSelectionMode>(), DoubleClickSelectionMode::Hierarchical);
  EXPECT_EQ(answers[2].value().cast<bool>(), false);
  EXPECT_FALSE(answers[3].hasValue());
  EXPECT_EQ(changes, 0);
  // The get found no record and made the default one.
  EXPECT_EQ(fixture.registry().storage<QORSettings>().size(), 1u);
}

TEST_F(SettingsCommandsTest, BothCommandsAreRegisteredAlsoWhenTheRegistryExistedBefore) {
  testing::SettingsServices other;
  auto& registry = other.services.get<commands::CommandRegistry>();
  EXPECT_TRUE(registry.has("qor/settings/set"));
  EXPECT_TRUE(registry.has("qor/settings/get"));

  core::ServiceRegistry services;
  // Created before the module starts, to show that initialize adds its commands to a registry it
  // finds. The pointer comparison below would fail if it were replaced.
  auto& existing = commands::CommandRegistry::create(services);
  // The module is a temporary that is gone after this statement, so the commands found below do
  // not depend on it staying alive.
  SettingsModule().initialize(services);
  EXPECT_EQ(&services.get<commands::CommandRegistry>(), &existing);
  EXPECT_TRUE(existing.has("qor/settings/set"));
  EXPECT_TRUE(existing.has("qor/settings/get"));
  const commands::Command* set = existing.find("qor/settings/set");
  ASSERT_NE(set, nullptr);
  // The second type stands for a value of any type: the test of execute above has a colour
  // accepted in this place.
  EXPECT_EQ(set->argumentTypes,
            (std::vector<MetaType>{MetaType::fromType<std::string>(), MetaType::fromType<SetSettingArgument>()}));
  EXPECT_EQ(set->returnType, MetaType::fromType<void>());
}

TEST_F(SettingsCommandsTest, DetermineTypeIsReachableThroughReflection) {
  // The function is looked up by type name and hashed function name, so renaming either in the
  // registration breaks this lookup.
  auto function = MetaType::fromName("qor/settings/SetSettingsArgument").getFunction(ecs::hashName("determineType"));
  ASSERT_TRUE(function.hasValue());
  const QORSettings settings;
  auto call = [&](Arguments arguments) {
    auto result = function.value().invoke(MetaAny(), MetaAny::constRef(settings), MetaAny(std::move(arguments)));
    EXPECT_TRUE(result.hasValue());
    // There are two layers of results: the outer one says whether the call through reflection
    // worked, the inner one is the function's own answer. A bad key path must show up in the inner
    // one.
    return result.value().cast<Result<MetaType>>();
  };
  auto separator = call({std::string("page/title/separator")});
  ASSERT_TRUE(separator.hasValue());
  EXPECT_EQ(separator.value(), MetaType::fromType<std::string>());
  auto grid = call({std::string("qor://grid")});
  ASSERT_TRUE(grid.hasValue());
  EXPECT_EQ(grid.value(), MetaType::fromType<GridSettings>());
  // No arguments at all is still a valid call; the function itself answers with the error.
  auto none = call({});
  ASSERT_FALSE(none.hasValue());
  EXPECT_TRUE(none.error().contains(ErrorId::UTILS_SETTING_NO_ARGS));
  EXPECT_FALSE(call({std::string("grid/none")}).hasValue());
}

// Called directly, the bodies get none of the checks that execute makes, so they must deal with a
// missing value, a key that is a number and an empty argument list themselves, and report each
// through the callback.
TEST_F(SettingsCommandsTest, BodiesCalledWithoutTheMachineryAnswerWithAnError) {
  int calls = 0;
  auto expectError = [&](const Result<MetaAny>& result) {
    ++calls;
    EXPECT_FALSE(result.hasValue());
  };
  setSettingCommand(fixture.services, Arguments{std::string("grid/enabled")}, expectError);
  setSettingCommand(fixture.services, Arguments{3, true}, expectError);
  getSettingCommand(fixture.services, Arguments{}, expectError);
  // One answer per call, given before the body returns, since no update runs here.
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(fixture.settings() == defaultSettings);
}

}  // namespace
}  // namespace qor::settings
