/*
 * Follows one variable through being set twice, removed twice and looked up, while a listener
 * collects the published names. Setting notifies listeners even when the value is unchanged;
 * removal is silent and shows only in a counter, which a second removal of the same name leaves
 * alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ecs/signal.h"
#include "engine/text/template_strings_service.h"

namespace qor {
namespace {

TEST(TemplateStringsService, SettingAVariablePublishesItsNameAndRemovingItDoesNot) {
  templates::TemplateStringsService strings;
  std::vector<std::string> published;
  // The callback holds a reference to the vector, which is declared earlier and so outlives the
  // connection.
  ecs::ScopedConnection connection = ecs::Sink<void(const std::string&)>(strings.onVariableChanged)
                                         .connectCallable([&published](const std::string& name) {
                                           published.push_back(name);
                                         });

  strings.setVariable("city", "Lyon");
  strings.setVariable("city", "Lyon");  // the same value publishes again
  EXPECT_EQ(strings.getVariable("city").value(), "Lyon");
  EXPECT_EQ(strings.removals(), 0u);
  strings.removeVariable("city");
  strings.removeVariable("city");
  EXPECT_EQ(published, (std::vector<std::string>{"city", "city"}));  // removing publishes nothing
  EXPECT_EQ(strings.removals(), 1u);  // but is counted, once per variable that went

  auto missing = strings.getVariable("city");
  // Must stop the test on failure, since the next line reads the error.
  ASSERT_FALSE(missing.hasValue());
  EXPECT_TRUE(missing.error().contains(ErrorId::BLOCK_VARIABLE_NOT_FOUND));
  EXPECT_TRUE(strings.findAllVariables().empty());
}

}  // namespace
}  // namespace qor
