/*
 * Tests how setting a role rewrites the settings record and who hears of it. Each test calls
 * setRole on the service, then compares the record read through the fixture with expected scopes
 * and selection mode, or counts the events. Immediate listeners run inside setRole, queued ones
 * when the test updates the queued dispatcher.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/settings/role_service.h"
#include "engine/settings/settings_events.h"
#include "engine/settings/tests/settings_fixture.h"
#include "engine/utils/lifetime.h"

namespace qor::settings {
namespace {

using core::EditorRole;
using testing::SettingsServices;
using types::GlobalScopes;
using types::GlobalScopeState;

// Gives every listed scope the same state. The braces fill the members by position, so a group
// that gains a member needs another s here to have it covered.
GlobalScopes allScopes(GlobalScopeState s) {
  GlobalScopes scopes;
  scopes.text = {s, s};
  scopes.fill = {s, s};
  scopes.stroke = {s};
  scopes.shape = {s};
  scopes.layer = {s, s, s, s, s, s, s, s, s};
  scopes.appearance = {s, s, s, s, s, s};
  scopes.lifecycle = {s, s};
  scopes.editor = {s, s};
  return scopes;
}

class RoleServiceTest : public ::testing::Test {
 protected:
  // Without this connection the tests that listen for SettingsChangedEvent would have no link
  // between the record and the dispatchers.
  RoleServiceTest() { connectSettingsChangedEvents(lifeTime, *fixture.main, *fixture.dispatchers); }

  RoleService& roles() { return fixture.services.get<RoleService>(); }

  // Declared before lifeTime, so it is destroyed after it: the connections bound to lifeTime end
  // while the dispatchers still exist.
  SettingsServices fixture;
  utils::LifeTime lifeTime;
};

TEST_F(RoleServiceTest, FreshRecordIsTheCreatorsWithoutSetRole) {
  const QORSettings& settings = fixture.settings();
  EXPECT_EQ(settings.role, EditorRole::Creator);
  EXPECT_EQ(settings.globalScopes, allScopes(GlobalScopeState::Allow));
  EXPECT_EQ(settings.doubleClickSelectionMode, DoubleClickSelectionMode::Hierarchical);
}

TEST_F(RoleServiceTest, EachRoleWritesItsRowOfTheRoleTable) {
  // The adopter's row is Defer throughout, with editor.add as the one exception.
  GlobalScopes adopter = allScopes(GlobalScopeState::Defer);
  adopter.editor.add = GlobalScopeState::Allow;
  struct Case {
    EditorRole role;
    DoubleClickSelectionMode mode;
    GlobalScopes scopes;
  };
  // Creator last, so that it is seen to undo what the others wrote.
  for (const auto& c : std::vector<Case>{
           {EditorRole::Adopter, DoubleClickSelectionMode::Direct, adopter},
           {EditorRole::Viewer, DoubleClickSelectionMode::Direct, allScopes(GlobalScopeState::Deny)},
           {EditorRole::Presenter, DoubleClickSelectionMode::Direct, allScopes(GlobalScopeState::Deny)},
           {EditorRole::Creator, DoubleClickSelectionMode::Hierarchical, allScopes(GlobalScopeState::Allow)}}) {
    SCOPED_TRACE(static_cast<int>(c.role));
    ASSERT_TRUE(roles().setRole(c.role).hasValue());
    const QORSettings& settings = fixture.settings();
    EXPECT_EQ(settings.role, c.role);
    EXPECT_EQ(settings.doubleClickSelectionMode, c.mode);
    EXPECT_EQ(settings.globalScopes, c.scopes);
  }
}

// Setting a role is not skipped when the role is already the current one: the whole row is written
// again, and local edits to scopes or mode are lost.
TEST_F(RoleServiceTest, SettingTheSameRoleAgainResetsChangedScopes) {
  ASSERT_TRUE(roles().setRole(EditorRole::Adopter).hasValue());
  // These two writes go straight to the record, past the service, and leave the role itself at
  // Adopter.
  fixture.settings().globalScopes.layer.move = GlobalScopeState::Deny;
  fixture.settings().doubleClickSelectionMode = DoubleClickSelectionMode::Hierarchical;
  ASSERT_TRUE(roles().setRole(EditorRole::Adopter).hasValue());
  EXPECT_EQ(fixture.settings().globalScopes.layer.move, GlobalScopeState::Defer);
  EXPECT_EQ(fixture.settings().doubleClickSelectionMode, DoubleClickSelectionMode::Direct);
}

TEST_F(RoleServiceTest, AnnouncesTheChangeImmediatelyAndOncePerFrame) {
  // All three listeners share one log, so the comparison also proves their order relative to each
  // other.
  std::vector<std::string> log;
  fixture.dispatchers->immediateDispatcher.sink<RoleChangedEvent>().connectCallable(
      [&](const RoleChangedEvent& event) {
        // The settings are already written when the immediate listeners run.
        log.push_back("immediate-role:" + std::to_string(static_cast<int>(event.role)) + ":" +
                      std::to_string(static_cast<int>(fixture.settings().role)));
      });
  fixture.dispatchers->immediateDispatcher.sink<SettingsChangedEvent>().connectCallable(
      [&](const SettingsChangedEvent&) { log.push_back("immediate-settings"); });
  fixture.dispatchers->queuedDispatcher.sink<RoleChangedEvent>().connectCallable(
      [&](const RoleChangedEvent& event) { log.push_back("queued-role:" + std::to_string(static_cast<int>(event.role))); });

  ASSERT_TRUE(roles().setRole(EditorRole::Viewer).hasValue());
  ASSERT_TRUE(roles().setRole(EditorRole::Presenter).hasValue());
  // Two calls give four entries: for each call the settings event comes before the role event. In
  // "immediate-role:2:2" the first 2 is the role in the event, the second the role already in the
  // record. No queued entry may show up yet.
  EXPECT_EQ(log, (std::vector<std::string>{"immediate-settings", "immediate-role:2:2", "immediate-settings",
                                           "immediate-role:3:3"}));
  log.clear();
  fixture.dispatchers->queuedDispatcher.update();
  // Both role changes arrive, in the order of the calls; the later one does not replace the
  // earlier.
  EXPECT_EQ(log, (std::vector<std::string>{"queued-role:2", "queued-role:3"}));
  log.clear();
  // Delivery empties the queue, so a second update without a new setRole stays silent.
  fixture.dispatchers->queuedDispatcher.update();
  EXPECT_TRUE(log.empty());
}

TEST_F(RoleServiceTest, ViewerAndPresenterDifferOnlyInTheRole) {
  ASSERT_TRUE(roles().setRole(EditorRole::Viewer).hasValue());
  // A copy, not a reference: the next setRole rewrites the record and must leave this value as it
  // was.
  QORSettings viewer = fixture.settings();
  ASSERT_TRUE(roles().setRole(EditorRole::Presenter).hasValue());
  // Evens out the one field that may differ, so that the comparison of whole records covers all
  // the others.
  viewer.role = EditorRole::Presenter;
  EXPECT_TRUE(viewer == fixture.settings());
}

TEST_F(RoleServiceTest, AValueOutsideTheFourRolesIsRefusedWithoutAnnouncement) {
  int announcements = 0;
  fixture.dispatchers->immediateDispatcher.sink<RoleChangedEvent>().connectCallable(
      [&](const RoleChangedEvent&) { ++announcements; });
  fixture.dispatchers->immediateDispatcher.sink<SettingsChangedEvent>().connectCallable(
      [&](const SettingsChangedEvent&) { ++announcements; });
  // Queued for a listener of the frame's delivery (one nobody listens to is not queued).
  fixture.dispatchers->queuedDispatcher.sink<RoleChangedEvent>().connectCallable([](const RoleChangedEvent&) {});
  // A valid change first, to put exactly one event in the queue as the baseline for the last
  // check. Its immediate announcements are not of interest, hence the reset of the counter after
  // it.
  ASSERT_TRUE(roles().setRole(EditorRole::Adopter).hasValue());
  announcements = 0;
  const QORSettings before = fixture.settings();

  // One above Presenter, which is 3. The cast compiles and an enum class can hold the value, so
  // the service has to check the range at run time.
  auto result = roles().setRole(static_cast<EditorRole>(4));
  ASSERT_FALSE(result.hasValue());
  EXPECT_TRUE(result.error().contains(ErrorId::UTILS_ENUM_VALUE_INVALID));
  EXPECT_TRUE(fixture.settings() == before);
  EXPECT_EQ(announcements, 0);
  EXPECT_EQ(fixture.dispatchers->queuedDispatcher.size<RoleChangedEvent>(), 1u);  // the Adopter one only
}

}  // namespace
}  // namespace qor::settings
