#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/text/template_rendering.h"
#include "engine/text/template_strings_service.h"

namespace qor::templates {
namespace {

TEST(TemplateRendering, RendersExpressionsStatementsAndComments) {
  TemplateStringsService variables;
  variables.setVariable("name", "World");
  variables.setVariable("qor.name", "service's");  // an extra variable of the same name wins
  variables.setVariable("empty", "");
  variables.setVariable("n", "2");
  const std::map<std::string, std::string> extra = {
      {"qor.name", "Cover"}, {"qor.separator", " - "}, {"qor.page_index", "3"}};
  struct Case {
    std::string source;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"plain text, { and } and }} alone", "plain text, { and } and }} alone"},
      {"Hello {{name}}!", "Hello World!"},
      {"{{ name }}", "World"},  // unlike text blocks, names are trimmed here
      {"{{qor.name}}{{qor.separator}}{{ qor.page_index }}", "Cover - 3"},
      {"{{ \"a \\\"quoted\\\" }}\" }}", "a \"quoted\" }}"},
      {"{{ 3 }} {{ 2.5 }} {{ true }}", "3 2.5 true"},
      // comments vanish, with or without their line
      {"a{# a note {{ nothing }} #}b", "ab"},
      {"a {#- x -#} b", "ab"},
      // conditions
      {"{% if name %}yes{% endif %}", "yes"},
      {"{% if empty %}yes{% else %}no{% endif %}", "no"},
      {"{% if name == \"x\" %}1{% else if n == \"2\" %}2{% else %}3{% endif %}", "2"},
      {"{% if not empty and (name != \"\" or false) %}ok{% endif %}", "ok"},
      {"{% if \"b\" > \"a\" and 2 <= 2 %}ordered{% endif %}", "ordered"},
      {"{% if exists(\"missing\") %}{{ missing }}{% else %}-{% endif %}", "-"},
      {"{% if exists(\"qor.page_index\") %}#{{ qor.page_index }}{% endif %}", "#3"},
      {"{{ default(missing, \"fallback\") }}/{{ default(name, \"fallback\") }}", "fallback/World"},
      // set, with dotted names taken whole
      {"{% set greeting = \"Hi\" %}{{ greeting }} {{ name }}", "Hi World"},
      {"{% set qor.name = \"Mine\" %}{{ qor.name }}", "Mine"},
      // trim blocks: the line break right after a statement goes
      {"{% if name %}\nA\n{% endif %}\nB", "A\nB"},
      {"{% if name %}\r\nA{% endif %}", "A"},
      {"{% if name %}  \nA{% endif %}", "  \nA"},  // only a line break right after it
      {"{{ name }}\nB", "World\nB"},                 // not after expressions
      // lstrip blocks is off: indentation before a statement stays
      {"x\n  {% if name %}A{% endif %}", "x\n  A"},
      // white space control markers
      {"a  \n {{- name -}} \n b", "aWorldb"},
      {"a \n{%- if name -%}\n  A  {%- endif %}", "aA"},
      // line statements: "##" at the start of a line, up to its end
      {"## if name\nA\n## else\nB\n## endif\nC", "A\nC"},
      {"x ## if name\n", "x ## if name\n"},
      {"## set who = \"you\"\r\nHi {{ who }}", "Hi you"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(renderTemplate(variables, c.source, extra), c.expected) << c.source;
  }
}

TEST(TemplateRendering, MalformedTemplatesAndUnknownNamesThrow) {
  TemplateStringsService variables;
  variables.setVariable("name", "World");
  struct Case {
    std::string source;
    bool parse;           // a parse error, else a render error
    std::string message;  // a part of the message
  };
  const std::vector<Case> cases = {
      {"Hello {{name", true, "unclosed '{{'"},
      {"a\nb {% if name", true, "unclosed '{%' (at line 2, column 3)"},
      {"{# note", true, "unclosed '{#'"},
      {"{{ \"open }}", true, "unclosed '{{'"},
      {"{{ }}", true, "expected an expression"},
      {"{{ name name }}", true, "unexpected 'name'"},
      {"{{ a ! b }}", true, "unexpected character '!'"},
      {"{% if name %}x", true, "'if' without 'endif'"},
      {"{% endif %}", true, "'endif' without 'if'"},
      {"{% if name %}{% else %}{% else %}{% endif %}", true, "'else' after 'else'"},
      {"{% for x in y %}{% endfor %}", true, "unknown statement 'for'"},
      {"{% set = 1 %}", true, "expected a name after 'set'"},
      {"{{ upper(name) }}", true, "unknown function 'upper'"},
      {"{{ default(name) }}", true, "function 'default' takes 2 argument(s), given 1"},
      // An unknown branch is still parsed.
      {"{% if false %}{{ ( }}{% endif %}", true, "expected an expression"},
      {"Hi {{ nobody }}", false, "variable 'nobody' not found"},
      {"{% if missing %}{% endif %}", false, "variable 'missing' not found"},
      {"{% if name < 3 %}{% endif %}", false, "cannot compare a string with a number by '<'"},
  };
  for (const Case& c : cases) {
    try {
      (void)renderTemplate(variables, c.source, {});
      ADD_FAILURE() << "no error for " << c.source;
    } catch (const TemplateParseError& error) {
      EXPECT_TRUE(c.parse) << c.source << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.source << ": " << error.what();
    } catch (const TemplateRenderError& error) {
      EXPECT_FALSE(c.parse) << c.source << ": " << error.what();
      EXPECT_EQ(std::string(error.what()), c.message) << c.source;
    }
  }
}

// Text from documents may nest without end: past a fixed depth the
// template is refused with a parse error instead of exhausting the stack;
// up to it, it renders.
TEST(TemplateRendering, NestingBeyondItsLimitIsAParseError) {
  TemplateStringsService variables;
  variables.setVariable("x", "X");
  auto repeat = [](std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
  };
  const std::vector<std::string> tooDeep = {
      "{{" + repeat("(", 20000) + "x" + repeat(")", 20000) + "}}",
      "{{" + repeat("(", 20000) + "x}}",
      "{{ " + repeat("not ", 20000) + "x }}",
      "{{ x" + repeat(" or x", 20000) + " }}",
      "{{ x" + repeat(" and x", 20000) + " }}",
      "{{ " + repeat("default(", 20000) + "x" + repeat(", 1)", 20000) + " }}",
      repeat("{% if x %}", 5000) + "y" + repeat("{% endif %}", 5000),
  };
  for (const std::string& source : tooDeep) {
    try {
      (void)renderTemplate(variables, source, {});
      ADD_FAILURE() << "no error for a template of " << source.size() << " bytes";
    } catch (const TemplateParseError& error) {
      EXPECT_NE(std::string(error.what()).find("nested too deeply"), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(renderTemplate(variables, "{{" + repeat("(", 40) + "x" + repeat(")", 40) + "}}", {}), "X");
  EXPECT_EQ(renderTemplate(variables, repeat("{% if x %}", 40) + "y" + repeat("{% endif %}", 40), {}), "y");
}

// A short template that prints a long variable many times is stopped at
// its longest result, before it grows further; up to it, it renders.
TEST(TemplateRendering, AResultBeyondItsLongestIsARenderError) {
  TemplateStringsService variables;
  variables.setVariable("long", std::string(1000, 'v'));
  std::string source;
  for (int i = 0; i < 2000; ++i) source += "{{long}}";
  try {
    (void)renderTemplate(variables, source, {}, 5000);
    ADD_FAILURE() << "no error for a result of two million bytes";
  } catch (const TemplateRenderError& error) {
    EXPECT_EQ(std::string(error.what()), "the result would be longer than 5000 bytes");
  }
  EXPECT_EQ(renderTemplate(variables, "{{long}}ab{{long}}", {}, 2002).size(), 2002u);
  EXPECT_THROW((void)renderTemplate(variables, "{{long}}ab{{long}}", {}, 2001), TemplateRenderError);
  EXPECT_EQ(renderTemplate(variables, "abc", {}, 3), "abc");
  EXPECT_THROW((void)renderTemplate(variables, "abcd", {}, 3), TemplateRenderError);
}

}  // namespace
}  // namespace qor::templates
