// The syntax of templates (page titles, resource URIs of loaded scenes):
// text with expressions "{{ … }}", statements "{% … %}", comments
// "{# … #}" and line statements (a line that starts with "##"). A "-" just
// inside a delimiter ("{{-", "-%}", ...) strips the white space before or
// after the tag; the first line break after a statement is dropped.
//
// Statements: "if <expr>", "else if <expr>", "else", "endif" and
// "set <name> = <expr>". Expressions: string literals in double quotes,
// numbers, true and false, names, calls of the built-in functions
// (exists("name"), default(expr, fallback)), the comparisons == != < <= > >=,
// not, and, or and parentheses. A name is taken whole: "qor.name" is the one
// variable called "qor.name", never a path into nested values.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qor::templates {

// A template that cannot be parsed, or a render that names something
// unknown; the message says what and, for parse errors, where.
class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class TemplateParseError final : public TemplateError {
 public:
  using TemplateError::TemplateError;
};
class TemplateRenderError final : public TemplateError {
 public:
  using TemplateError::TemplateError;
};

// The delimiters and switches every template is read with. There is one,
// `templateEnvironment`, fixed for the life of the process.
struct TemplateEnvironment {
  std::string_view expressionOpen = "{{";
  std::string_view expressionClose = "}}";
  std::string_view statementOpen = "{%";
  std::string_view statementClose = "%}";
  std::string_view commentOpen = "{#";
  std::string_view commentClose = "#}";
  std::string_view lineStatement = "##";
  bool trimBlocks = true;    // the first line break after a statement goes
  bool lstripBlocks = false; // white space before a statement on its line stays
};
inline constexpr TemplateEnvironment templateEnvironment{};

using TemplateValue = std::variant<std::string, double, bool>;

struct TemplateExpression {
  enum class Kind { Literal, Name, Call, Not, And, Or, Compare };
  Kind kind = Kind::Literal;
  TemplateValue literal;
  std::string name;  // of a Name or a Call; the operator of a Compare
  std::vector<std::unique_ptr<TemplateExpression>> operands;
};

struct TemplateNode;
using TemplateNodes = std::vector<TemplateNode>;

struct TemplateBranch {
  std::unique_ptr<TemplateExpression> condition;  // none for "else"
  TemplateNodes body;
};

struct TemplateNode {
  enum class Kind { Text, Print, Conditional, Set };
  Kind kind = Kind::Text;
  std::string text;                               // Text; the name of a Set
  std::unique_ptr<TemplateExpression> expression;  // Print and Set
  std::vector<TemplateBranch> branches;           // Conditional, in order
};

// The template's nodes; throws TemplateParseError.
TemplateNodes parseTemplate(std::string_view source, const TemplateEnvironment& environment = templateEnvironment);

}  // namespace qor::templates
