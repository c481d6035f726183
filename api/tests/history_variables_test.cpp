// History handles (create, activate, destroy, stale ids) and the text
// variables of the facade.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/ecs/registry.h"
#include "engine/ecs/signal.h"
#include "engine/history/history_buffers.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/text/template_strings_service.h"

namespace qor::testing {
namespace {

// Drives the facade through qor() and checks the outcome in the main registry, where a history is
// a buffer entity looked up from its handle and the active one carries ActiveHistoryBufferTag. The
// history tests follow handles through creation, activation and destruction, and expect a
// destroyed handle to stay refused even when its entity id returns. The variable tests work by
// name and listen to the templates service for changes. Steps a test depends on are asserted, so
// it stops there instead of checking a state it never reached.
class HistoryVariablesTest : public FacadeTest {
 protected:
  // A handle without a buffer counts as inactive. The null check comes first so that the registry
  // is not asked about the null entity.
  bool isActive(History history) {
    const ecs::Entity buffer = editor::historyBufferOf(main(), history);
    return buffer != ecs::nullEntity && main().registry.allOf<editor::ActiveHistoryBufferTag>(buffer);
  }
};

TEST_F(HistoryVariablesTest, NewHistoriesAreDistinctAndInactiveUntilActivated) {
  const History first = qor().createHistory();
  const History second = qor().createHistory();
  EXPECT_NE(first, second);
  EXPECT_FALSE(isActive(first));
  EXPECT_FALSE(isActive(second));

  ASSERT_TRUE(qor().setActiveHistory(first).hasValue());
  EXPECT_TRUE(isActive(first));
  ASSERT_TRUE(qor().setActiveHistory(second).hasValue());
  // Activating the second history must also take the tag from the first, as nothing deactivates it
  // explicitly.
  EXPECT_FALSE(isActive(first));
  EXPECT_TRUE(isActive(second));
  // Goes the other way, from the tagged buffer back to its handle, so both directions of the
  // lookup must agree.
  EXPECT_EQ(editor::historyHandleOf(main(), editor::getActiveHistoryBuffer(main())), second);
  EXPECT_EQ(qor().getActiveHistory(), second);
}

TEST_F(HistoryVariablesTest, ActivationIsAnnouncedAtOnceEveryTime) {
  const History history = qor().createHistory();
  int announced = 0;
  auto& dispatchers = services().get<events::EventDispatcherService>();
  // The callback holds references to locals of this test, so it may only run while the body does.
  auto connection = dispatchers.addImmediateListener<editor::HistoryActivatedEvent>(
      [&](const editor::HistoryActivatedEvent& event) {
        EXPECT_EQ(editor::historyHandleOf(main(), event.buffer), history);
        ++announced;
      });
  ASSERT_TRUE(qor().setActiveHistory(history).hasValue());
  // The history is already active here, yet the call must announce again, which makes the count 2
  // and not 1.
  ASSERT_TRUE(qor().setActiveHistory(history).hasValue());
  EXPECT_EQ(announced, 2);
}

TEST_F(HistoryVariablesTest, StaleAndForeignHandlesAreRefused) {
  const History history = qor().createHistory();
  ASSERT_TRUE(qor().setActiveHistory(history).hasValue());
  ASSERT_TRUE(qor().destroyHistory(history).hasValue());
  // The entity's index comes back with another version, under a new handle.
  const History reused = qor().createHistory();
  ASSERT_NE(reused, history);

  // The entity's own id is no handle either.
  const auto entityOf = [&](History handle) { return static_cast<History>(editor::historyBufferOf(main(), handle)); };
  // If the two ids were equal, the loop below would destroy the live history instead of being
  // refused.
  ASSERT_NE(entityOf(reused), reused);
  // Four bad handles: one destroyed, one raw entity id, zero and the largest 32-bit value.
  for (const History handle : {history, entityOf(reused), History{0}, History{4294967295u}}) {
    // Both calls run while the list is built, destroy first, before either result is checked.
    for (const auto& result : {qor().destroyHistory(handle), qor().setActiveHistory(handle)}) {
      ASSERT_FALSE(result.hasValue()) << handle;
      EXPECT_EQ(errorText(result.error()), std::to_string(handle) + " is not a valid history handle.");
    }
  }
  // The refused calls must have left the live history usable.
  EXPECT_TRUE(qor().setActiveHistory(reused).hasValue());
}

// A buffer's entity id comes back once its index has been reused as often
// as its version counts (4096 times); its handle never does, so that a host
// holding the first handle never reaches a later history.
TEST_F(HistoryVariablesTest, HandlesAreNeverHandedOutAgain) {
  const History first = qor().createHistory();
  const ecs::Entity firstBuffer = editor::historyBufferOf(main(), first);
  ASSERT_TRUE(qor().destroyHistory(first).hasValue());
  std::set<History> handles{first};
  bool entityCameBack = false;
  // Each round frees its buffer before the next creates one, so an index can be reused; 5000
  // rounds exceed the 4096 versions.
  for (int i = 0; i < 5000; ++i) {
    const History history = qor().createHistory();
    // The set starts with the first handle, so insertion fails on a repeat of that one too.
    ASSERT_TRUE(handles.insert(history).second) << "handle " << history << " again after " << i;
    entityCameBack = entityCameBack || editor::historyBufferOf(main(), history) == firstBuffer;
    // Tried while the new history is alive, including the round in which its buffer has the first
    // one's entity id.
    ASSERT_FALSE(qor().setActiveHistory(first).hasValue()) << "the first handle named a new history after " << i;
    ASSERT_TRUE(qor().destroyHistory(history).hasValue());
  }
  EXPECT_TRUE(entityCameBack) << "the buffer's entity id did not come back: the test no longer shows the fault";
}

TEST_F(HistoryVariablesTest, DestroyingTheActiveHistoryLeavesNoneUntilNeeded) {
  const History history = qor().createHistory();
  ASSERT_TRUE(qor().setActiveHistory(history).hasValue());
  ASSERT_TRUE(qor().destroyHistory(history).hasValue());
  // Has to be read before getActiveHistoryBuffer, which supplies a buffer when none is active.
  EXPECT_TRUE(main().registry.storage<editor::ActiveHistoryBufferTag>().empty());
  const ecs::Entity fresh = editor::getActiveHistoryBuffer(main());
  EXPECT_TRUE(main().registry.allOf<editor::HistoryBuffer>(fresh));
  // A second request must find the same buffer, not make another.
  EXPECT_EQ(editor::getActiveHistoryBuffer(main()), fresh);
}

TEST_F(HistoryVariablesTest, VariablesAreSetReadListedAndRemoved) {
  ASSERT_TRUE(qor().setVariableString("name", "Ann").hasValue());
  ASSERT_TRUE(qor().setVariableString("city", "").hasValue());
  ASSERT_TRUE(qor().setVariableString("name", "Bob").hasValue());
  EXPECT_EQ(qor().getVariableString("name").valueOr("<error>"), "Bob");
  // The fallback text separates a variable set to an empty string from one that is missing.
  EXPECT_EQ(qor().getVariableString("city").valueOr("<error>"), "");
  auto names = qor().findAllVariables();
  // Sorted so that the check does not depend on the listing order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"city", "name"}));

  ASSERT_TRUE(qor().removeVariable("name").hasValue());
  EXPECT_EQ(qor().findAllVariables(), std::vector<std::string>{"city"});
  // A name already removed and one never set must fail alike.
  for (const auto& result : {qor().removeVariable("name"), qor().removeVariable("never")}) {
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().id(), "BLOCK.VARIABLE_NOT_FOUND");
  }
  const auto missing = qor().getVariableString("name");
  ASSERT_FALSE(missing.hasValue());
  EXPECT_EQ(errorText(missing.error()), "Variable with name \"name\" not found.");
}

TEST_F(HistoryVariablesTest, OnlySettingAVariableIsAnnounced) {
  std::vector<std::string> heard;
  auto& variables = services().get<templates::TemplateStringsService>();
  // Declared after the vector it writes to, so it is destroyed, and disconnected, first.
  ecs::ScopedConnection connection =
      ecs::Sink{variables.onVariableChanged}.connectCallable([&heard](const std::string& name) { heard.push_back(name); });
  ASSERT_TRUE(qor().setVariableString("a", "1").hasValue());
  ASSERT_TRUE(qor().setVariableString("a", "1").hasValue());
  ASSERT_TRUE(qor().removeVariable("a").hasValue());
  // Three calls leave two entries: setting an unchanged value is heard, the removal is not.
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "a"}));
}

}  // namespace
}  // namespace qor::testing
