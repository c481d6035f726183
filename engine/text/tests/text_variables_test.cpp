/*
 * Checks that double-brace references are found, reported and replaced with the values of a
 * variables service. A table runs resolveTextVariables with substitution on or off and compares
 * both text and references. The last test covers detection alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/template_strings_service.h"
#include "engine/text/text_variables.h"

namespace qor::templates {
namespace {

TEST(TextVariables, ReferencesAreReplacedAndReported) {
  TemplateStringsService variables;
  variables.setVariable("name", "World");
  variables.setVariable("c", "C");
  variables.setVariable("v", "");
  struct Case {
    std::string text;
    bool substitute;
    std::string expected;
    // Offset and length in the source text, then the length in the result. The second reference of
    // `{{name}}{{c}}` is {8, 5, 1}: its offset counts the unreplaced `{{name}}`, not World.
    std::vector<VariableReference> references;
  };
  // Of three opening braces the last two open the reference. Unknown or space-padded names stay as
  // written but are still reported, with equal lengths.
  const std::vector<Case> cases = {
      {"Hello {{name}}!", true, "Hello World!", {{6, 8, 5}}},
      {"Hello {{name}}!", false, "Hello {{name}}!", {{6, 8, 8}}},
      {"{{ name }}", true, "{{ name }}", {{0, 10, 10}}},
      {"{{nothing}}", true, "{{nothing}}", {{0, 11, 11}}},
      {"{{{name}}}", true, "{World}", {{1, 8, 5}}},
      {"a}}b{{c}}", true, "a}}bC", {{4, 5, 1}}},
      {"x{{v}}y", true, "xy", {{1, 5, 0}}},
      {"}} {{name", true, "}} {{name", {}},
      {"no braces", true, "no braces", {}},
      {"{{name}}{{c}}", true, "WorldC", {{0, 8, 5}, {8, 5, 1}}},
      {"{{}}", true, "{{}}", {{0, 4, 4}}},
  };
  for (const Case& c : cases) {
    const TextVariableResult result = resolveTextVariables(variables, c.text, {}, c.substitute);
    EXPECT_EQ(result.text, c.expected) << c.text;
    EXPECT_EQ(result.references, c.references) << c.text;
  }
  // Extra variables replace the service's.
  EXPECT_EQ(resolveTextVariables(variables, "{{c}}", {{"c", "extra"}}, true).text, "extra");
}

TEST(TextVariables, AReferenceNeedsAClosingAfterItsOpening) {
  EXPECT_TRUE(containsVariableReference("a {{b}}"));
  EXPECT_TRUE(containsVariableReference("{{}}"));
  EXPECT_FALSE(containsVariableReference("{{}"));
  EXPECT_FALSE(containsVariableReference("}} {{"));
  EXPECT_FALSE(containsVariableReference("{}}"));
}

}  // namespace
}  // namespace qor::templates
