/*
 * Parses a template into a node tree and walks it in order, appending text and printed values to
 * one bounded output. Expressions are evaluated against a scope whose assignments last for a
 * single render and stay visible to the nodes after them, even when made inside a conditional's
 * branch. A missing name travels as an exception that an enclosing default() may catch; one that
 * reaches the top becomes a TemplateRenderError.
 */
#include "engine/text/template_rendering.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "engine/text/template_strings_service.h"

namespace qor::templates {

namespace {

// The values a render can see: what `set` assigned, then the extra
// variables, then the service's.
class TemplateScope {
 public:
  // Both sources are held by reference and must outlive the scope.
  TemplateScope(const TemplateStringsService& variables, const std::map<std::string, std::string>& extra)
      : variables_(variables), extra_(extra) {}

  std::optional<TemplateValue> find(const std::string& name) const {
    // The first hit wins. Values from `extra` and the service are strings, so a variable holding
    // "3" is not equal to the number 3.
    if (auto local = assigned_.find(name); local != assigned_.end()) return local->second;
    if (auto found = extra_.find(name); found != extra_.end()) return TemplateValue(found->second);
    auto value = variables_.getVariable(name);
    if (value.hasValue()) return TemplateValue(std::move(value).value());
    return std::nullopt;
  }
  void assign(const std::string& name, TemplateValue value) { assigned_.insert_or_assign(name, std::move(value)); }

 private:
  const TemplateStringsService& variables_;
  const std::map<std::string, std::string>& extra_;
  std::map<std::string, TemplateValue> assigned_;
};

// A missing variable, which `default` turns into its fallback.
class MissingTemplateVariable final : public std::exception {
 public:
  explicit MissingTemplateVariable(std::string name) : name(std::move(name)) {}
  const char* what() const noexcept override { return "missing template variable"; }
  std::string name;
};

// The empty string, zero and false are false. The strings "0" and "false" are not empty and so
// count as true.
bool truthy(const TemplateValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return !text->empty();
  if (const auto* number = std::get_if<double>(&value)) return *number != 0.0;
  return std::get<bool>(value);
}

std::string printed(const TemplateValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  // The shortest form that reads back as the same number: 3, 2.5, 1e+20.
  char buffer[32];
  // The shortest form of a double takes at most 24 characters, so the buffer is large enough.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value));
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

const char* kindName(const TemplateValue& value) {
  return std::holds_alternative<std::string>(value) ? "a string" : std::holds_alternative<double>(value) ? "a number" : "a boolean";
}

bool compared(const std::string& op, const TemplateValue& left, const TemplateValue& right) {
  if (op == "==") return left == right;
  if (op == "!=") return left != right;
  // Equality is defined across types, where values of different types are just unequal. Order
  // needs two strings or two numbers; strings compare by bytes, so "10" < "9" holds.
  if (left.index() != right.index() || std::holds_alternative<bool>(left)) {
    throw TemplateRenderError(fmt::format("cannot compare {} with {} by '{}'", kindName(left), kindName(right), op));
  }
  if (op == "<") return left < right;
  if (op == "<=") return left <= right;
  if (op == ">") return left > right;
  return left >= right;
}

TemplateValue evaluate(const TemplateExpression& e, const TemplateScope& scope) {
  switch (e.kind) {
    case TemplateExpression::Kind::Literal: return e.literal;
    case TemplateExpression::Kind::Name: {
      if (auto value = scope.find(e.name)) return *value;
      throw MissingTemplateVariable(e.name);
    }
    case TemplateExpression::Kind::Not: return !truthy(evaluate(*e.operands[0], scope));
    // `and` and `or` give a boolean, not an operand. The right side is skipped once the left
    // decides, so a missing variable there raises nothing.
    case TemplateExpression::Kind::And:
      return truthy(evaluate(*e.operands[0], scope)) && truthy(evaluate(*e.operands[1], scope));
    case TemplateExpression::Kind::Or:
      return truthy(evaluate(*e.operands[0], scope)) || truthy(evaluate(*e.operands[1], scope));
    case TemplateExpression::Kind::Compare:
      return compared(e.name, evaluate(*e.operands[0], scope), evaluate(*e.operands[1], scope));
    case TemplateExpression::Kind::Call:
      // The parser has checked the number of operands. The argument is a value: exists("title")
      // looks for title, while exists(title) looks for the name that title holds.
      if (e.name == "exists") {
        const TemplateValue name = evaluate(*e.operands[0], scope);
        if (!std::holds_alternative<std::string>(name)) {
          throw TemplateRenderError(fmt::format("exists() takes a variable name, given {}", kindName(name)));
        }
        return scope.find(std::get<std::string>(name)).has_value();
      }
      // default(value, fallback)
      try {
        // The catch covers the whole first operand, so default(a == b, "x") gives "x" if either
        // name is missing. Other render errors pass through, and a variable set to the empty
        // string is not missing.
        return evaluate(*e.operands[0], scope);
      } catch (const MissingTemplateVariable&) {
        return evaluate(*e.operands[1], scope);
      }
  }
  return false;
}

// What a render writes to, within its longest result.
struct TemplateOutput {
  std::string text;
  std::size_t maxLength;

  void append(std::string_view piece) {
    // The text never outgrows maxLength, so the subtraction cannot wrap, whereas a sum of the two
    // sizes might.
    if (piece.size() > maxLength - text.size()) {
      throw TemplateRenderError(fmt::format("the result would be longer than {} bytes", maxLength));
    }
    text += piece;
  }
};

void renderNodes(const TemplateNodes& nodes, TemplateScope& scope, TemplateOutput& out) {
  for (const TemplateNode& node : nodes) {
    switch (node.kind) {
      case TemplateNode::Kind::Text: out.append(node.text); break;
      case TemplateNode::Kind::Print: out.append(printed(evaluate(*node.expression, scope))); break;
      case TemplateNode::Kind::Set: scope.assign(node.text, evaluate(*node.expression, scope)); break;
      case TemplateNode::Kind::Conditional:
        for (const TemplateBranch& branch : node.branches) {
          if (branch.condition && !truthy(evaluate(*branch.condition, scope))) continue;
          renderNodes(branch.body, scope, out);
          // Leaves the loop over the branches, so conditions after the first match are not
          // evaluated; the break below leaves the switch.
          break;
        }
        break;
    }
  }
}

}  // namespace

std::string renderTemplate(const TemplateStringsService& variables, const std::string& source,
                           const std::map<std::string, std::string>& extra, std::size_t maxLength) {
  const TemplateNodes nodes = parseTemplate(source, templateEnvironment);
  TemplateScope scope(variables, extra);
  TemplateOutput out{std::string(), maxLength};
  try {
    renderNodes(nodes, scope, out);
  } catch (const MissingTemplateVariable& missing) {
    throw TemplateRenderError(fmt::format("variable '{}' not found", missing.name));
  }
  // A member is not moved implicitly on return, so without std::move the text would be copied.
  return std::move(out.text);
}

}  // namespace qor::templates
