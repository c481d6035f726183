/*
 * Turns a template's source into a tree of nodes in three stages. The lexer cuts the source into
 * text and tags and applies white space control, a recursive-descent parser reads the tokens of a
 * tag's body, and the tree builder takes the chunks in order and nests what lies between an `if`
 * and its `endif`. Offsets refer to the whole source throughout, so an error deep in a tag still
 * names its line and column. Tag bodies are views, so the source must stay alive until parsing
 * ends. The lexer finishes first, so an unclosed tag is reported before a bad expression ahead of
 * it.
 */
#include "engine/text/template_syntax.h"

#include <cctype>
#include <charconv>
#include <cstddef>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace qor::templates {

namespace {

// "line L, column C" of a byte offset, both counted from 1.
std::string positionOf(std::string_view source, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < source.size(); ++i) {
    if (source[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return fmt::format("line {}, column {}", line, column);
}

[[noreturn]] void failAt(std::string_view source, std::size_t offset, const std::string& what) {
  throw TemplateParseError(fmt::format("{} (at {})", what, positionOf(source, offset)));
}

bool isTemplateSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// How deep brackets, "not", calls and "if" blocks may nest. Parsing,
// rendering and freeing the tree go one call deeper per level, so a deeper
// template (text from a document, a URI) is refused rather than allowed to
// exhaust the stack.
constexpr int kMaxTemplateNesting = 64;

// One level of nesting while it is parsed; past the limit, `fail` throws.
template <typename Fail>
class NestingLevel {
 public:
  NestingLevel(int& depth, Fail fail) : depth_(depth) {
    // A destructor does not run for an object whose constructor throws, so the level is taken back
    // by hand before `fail` throws.
    if (++depth_ > kMaxTemplateNesting) {
      --depth_;
      fail();
    }
  }
  ~NestingLevel() { --depth_; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  int& depth_;
};

// One tag or run of text, with white space control already applied.
struct TemplateChunk {
  enum class Kind { Text, Expression, Statement };
  Kind kind = Kind::Text;
  std::string_view body;   // of a tag
  // A string, not a view: it is gathered byte by byte and can lose trailing white space to the tag
  // after it.
  std::string text;        // of text
  std::size_t offset = 0;  // where the body starts in the source
};

// Splits the source into text, expressions and statements; comments are
// dropped here.
class TemplateLexer {
 public:
  TemplateLexer(std::string_view source, const TemplateEnvironment& environment)
      : source_(source), env_(environment) {}

  // Good for one call per lexer, since the chunks are moved out at the end.
  std::vector<TemplateChunk> chunks() {
    std::string text;
    std::size_t textStart = 0;
    auto flush = [&] {
      if (!text.empty()) chunks_.push_back({TemplateChunk::Kind::Text, {}, std::move(text), textStart});
      // A moved-from string has an unspecified value, so it is emptied before it is filled again.
      text.clear();
    };
    std::size_t pos = 0;
    while (pos < source_.size()) {
      const bool lineStart = pos == 0 || source_[pos - 1] == '\n';
      // The prefix counts only in the first column; after indentation it is plain text. The test
      // looks at the previous source byte, so it also holds right after a tag that swallowed its
      // newline.
      if (lineStart && !env_.lineStatement.empty() && at(pos, env_.lineStatement)) {
        flush();
        const std::size_t start = pos + env_.lineStatement.size();
        std::size_t end = source_.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? source_.size() : end + 1;
        if (end == std::string_view::npos) end = source_.size();
        if (end > start && source_[end - 1] == '\r') --end;
        chunks_.push_back({TemplateChunk::Kind::Statement, source_.substr(start, end - start), {}, start});
        pos = next;
        textStart = pos;
        continue;
      }
      // Openers are tried as expression, statement, then comment, which decides the case where one
      // is a prefix of another.
      const std::optional<TemplateChunk::Kind> tag = openingAt(pos);
      const bool comment = !tag && at(pos, env_.commentOpen);
      if (!tag && !comment) {
        if (text.empty()) textStart = pos;
        text += source_[pos++];
        continue;
      }
      const std::string_view open = tag ? openOf(*tag) : env_.commentOpen;
      const std::string_view close = tag ? closeOf(*tag) : env_.commentClose;
      std::size_t start = pos + open.size();
      // A '-' after the opener strips the text gathered since the last tag, so this must come
      // before the flush.
      if (start < source_.size() && source_[start] == '-') {
        ++start;
        while (!text.empty() && isTemplateSpace(text.back())) text.pop_back();
      }
      flush();
      // A closer inside a quoted string does not end a tag. Comments are not tokenized, so a lone
      // quote in one does no harm and the first closer ends it.
      const std::size_t closing = comment ? source_.find(close, start) : closingOf(start, close);
      if (closing == std::string_view::npos) {
        failAt(source_, pos, fmt::format("unclosed '{}'", open));
      }
      std::size_t end = closing;
      // If one '-' is all that stands between opener and closer, it was already taken by the
      // opening side and end equals start, so it is not counted twice.
      const bool rstrip = end > start && source_[end - 1] == '-';
      if (rstrip) --end;
      if (tag) chunks_.push_back({*tag, source_.substr(start, end - start), {}, start});
      pos = closing + close.size();
      if (rstrip) {
        while (pos < source_.size() && isTemplateSpace(source_[pos])) ++pos;
      } else if (tag == TemplateChunk::Kind::Statement && env_.trimBlocks) {
        // Without a '-', a statement swallows a single line end directly behind it, so a statement
        // filling its own line leaves no blank line. Expressions and comments keep theirs.
        if (at(pos, "\r\n")) {
          pos += 2;
        } else if (at(pos, "\n")) {
          pos += 1;
        }
      }
      textStart = pos;
    }
    flush();
    return std::move(chunks_);
  }

 private:
  bool at(std::size_t pos, std::string_view what) const {
    // An empty marker never matches, so an environment can switch a kind of tag off by leaving its
    // opener empty.
    return !what.empty() && source_.substr(pos, what.size()) == what;
  }
  std::optional<TemplateChunk::Kind> openingAt(std::size_t pos) const {
    if (at(pos, env_.expressionOpen)) return TemplateChunk::Kind::Expression;
    if (at(pos, env_.statementOpen)) return TemplateChunk::Kind::Statement;
    return std::nullopt;
  }
  std::string_view openOf(TemplateChunk::Kind kind) const {
    return kind == TemplateChunk::Kind::Expression ? env_.expressionOpen : env_.statementOpen;
  }
  std::string_view closeOf(TemplateChunk::Kind kind) const {
    return kind == TemplateChunk::Kind::Expression ? env_.expressionClose : env_.statementClose;
  }
  // The first `close` at or after `from` outside string literals.
  std::size_t closingOf(std::size_t from, std::string_view close) const {
    for (std::size_t k = from; k < source_.size(); ++k) {
      if (source_[k] == '"') {
        for (++k; k < source_.size() && source_[k] != '"'; ++k) {
          // Skips the escaped character, so the string "a\"b" runs to its last quote. tokensOf
          // must read escapes the same way, or the two would disagree on where a tag ends.
          if (source_[k] == '\\') ++k;
        }
        // An unclosed quote hides the closers after it, so the whole tag is reported as unclosed,
        // at its opener.
        if (k >= source_.size()) return std::string_view::npos;
        continue;
      }
      if (at(k, close)) return k;
    }
    return std::string_view::npos;
  }

  std::string_view source_;
  const TemplateEnvironment& env_;
  std::vector<TemplateChunk> chunks_;
};

struct TemplateToken {
  enum class Kind { End, String, Number, Name, Symbol };
  Kind kind = Kind::End;
  std::string text;  // the name, the symbol or the string's value
  double number = 0.0;
  std::size_t offset = 0;
};

// The tokens of one tag body.
std::vector<TemplateToken> tokensOf(std::string_view source, const TemplateChunk& chunk) {
  std::vector<TemplateToken> tokens;
  const std::string_view body = chunk.body;
  std::size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    const std::size_t offset = chunk.offset + i;
    if (isTemplateSpace(c)) {
      ++i;
    } else if (c == '"') {
      std::string value;
      for (++i; i < body.size() && body[i] != '"'; ++i) {
        if (body[i] != '\\' || i + 1 >= body.size()) {
          value += body[i];
          continue;
        }
        const char escaped = body[++i];
        // Only n and t are translated. Another escaped character stands for itself, which is how a
        // quote or a backslash gets into a string.
        value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
      }
      // A line statement can get here, since its body ends at the newline whatever quotes it
      // holds.
      if (i >= body.size()) failAt(source, offset, "unclosed string");
      ++i;
      tokens.push_back({TemplateToken::Kind::String, std::move(value), 0.0, offset});
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      double value = 0.0;
      // Reads the longest number at this place, whatever the locale: 2.5e3x gives 2500 and leaves
      // x to become a name. A number has to start with a digit, so the '-' of -1 fails below as an
      // unexpected character.
      const auto [end, error] = std::from_chars(body.data() + i, body.data() + body.size(), value);
      // Also taken for values beyond the range of a double, such as 1e999.
      if (error != std::errc()) failAt(source, offset, "malformed number");
      i = static_cast<std::size_t>(end - body.data());
      tokens.push_back({TemplateToken::Kind::Number, {}, value, offset});
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const std::size_t start = i;
      // Dots belong to the name, so user.name is one variable and not a member access.
      while (i < body.size() && (std::isalnum(static_cast<unsigned char>(body[i])) || body[i] == '_' || body[i] == '.')) {
        ++i;
      }
      tokens.push_back({TemplateToken::Kind::Name, std::string(body.substr(start, i - start)), 0.0, offset});
    } else {
      static constexpr std::string_view kTwo[] = {"==", "!=", "<=", ">="};
      std::string symbol(1, c);
      // A two-character operator wins over its first character, so <= is one symbol rather than <
      // and =. A lone '!' stays a single character and is refused below.
      for (const std::string_view two : kTwo) {
        if (body.substr(i, 2) == two) symbol = two;
      }
      if (symbol.size() == 1 && std::string_view("()<>=,").find(c) == std::string_view::npos) {
        failAt(source, offset, fmt::format("unexpected character '{}'", c));
      }
      i += symbol.size();
      tokens.push_back({TemplateToken::Kind::Symbol, std::move(symbol), 0.0, offset});
    }
  }
  // Added even for an empty body: the parser relies on a last token to stand on.
  tokens.push_back({TemplateToken::Kind::End, {}, 0.0, chunk.offset + body.size()});
  return tokens;
}

struct BuiltinFunction {
  std::string_view name;
  std::size_t arguments;
};
// Calls are checked against these counts while parsing, which is what lets evaluation index the
// operands directly. A new function also needs its own case there, because evaluation treats each
// call other than exists as default.
constexpr BuiltinFunction kBuiltinFunctions[] = {{"exists", 1}, {"default", 2}};

// Expressions of one tag body, by recursive descent.
class ExpressionParser {
 public:
  ExpressionParser(std::string_view source, std::vector<TemplateToken> tokens)
      : source_(source), tokens_(std::move(tokens)) {}

  const TemplateToken& peek() const { return tokens_[next_]; }
  bool isName(std::string_view name) const {
    return peek().kind == TemplateToken::Kind::Name && peek().text == name;
  }
  bool isSymbol(std::string_view symbol) const {
    return peek().kind == TemplateToken::Kind::Symbol && peek().text == symbol;
  }
  // Stays on the End token once it is reached, so next_ is always a valid index and peek() needs
  // no check.
  TemplateToken take() { return tokens_[next_ < tokens_.size() - 1 ? next_++ : next_]; }
  [[noreturn]] void fail(const std::string& what) const { failAt(source_, peek().offset, what); }
  void expectSymbol(std::string_view symbol) {
    if (!isSymbol(symbol)) fail(fmt::format("expected '{}'", symbol));
    take();
  }
  void expectEnd() {
    if (peek().kind != TemplateToken::Kind::End) fail(fmt::format("unexpected '{}'", describe(peek())));
  }

  // From loosest to tightest: or, and, not, comparison, primary. So `a or not b == c` reads as `a
  // or (not (b == c))`.
  std::unique_ptr<TemplateExpression> expression() { return either(); }

 private:
  static std::string describe(const TemplateToken& token) {
    // Number tokens keep no text, so the value is printed instead and 2.50 shows as 2.5.
    if (token.kind == TemplateToken::Kind::Number) return fmt::format("{}", token.number);
    if (token.kind == TemplateToken::Kind::String) return "\"" + token.text + "\"";
    return token.text;
  }
  static std::unique_ptr<TemplateExpression> node(TemplateExpression::Kind kind) {
    auto e = std::make_unique<TemplateExpression>();
    e->kind = kind;
    return e;
  }
  std::unique_ptr<TemplateExpression> either() {
    // Brackets and call arguments come back through here, so counting in this one place bounds
    // their depth.
    const NestingLevel level(depth_, [this] { fail("expression nested too deeply"); });
    auto left = both();
    // Each further operand nests the tree one level deeper.
    int chained = 0;
    while (isName("or")) {
      if (++chained > kMaxTemplateNesting) fail("expression nested too deeply");
      take();
      // The tree leans left: `a or b or c` becomes `(a or b) or c`, so evaluation goes from left
      // to right.
      auto e = node(TemplateExpression::Kind::Or);
      e->operands.push_back(std::move(left));
      e->operands.push_back(both());
      left = std::move(e);
    }
    return left;
  }
  std::unique_ptr<TemplateExpression> both() {
    auto left = negation();
    // A chain deepens the tree in a loop, not by recursion, so depth_ does not see it and it needs
    // its own count. 64 operators, that is 65 operands, still pass.
    int chained = 0;
    while (isName("and")) {
      if (++chained > kMaxTemplateNesting) fail("expression nested too deeply");
      take();
      auto e = node(TemplateExpression::Kind::And);
      e->operands.push_back(std::move(left));
      e->operands.push_back(negation());
      left = std::move(e);
    }
    return left;
  }
  std::unique_ptr<TemplateExpression> negation() {
    if (!isName("not")) return comparison();
    take();
    // `not not a` recurses here without passing through either(), so each `not` takes a level
    // itself.
    const NestingLevel level(depth_, [this] { fail("expression nested too deeply"); });
    auto e = node(TemplateExpression::Kind::Not);
    e->operands.push_back(negation());
    return e;
  }
  std::unique_ptr<TemplateExpression> comparison() {
    auto left = primary();
    // Takes one comparison at most: in `a < b < c` the second < is left over and the caller
    // rejects it. Both sides are primaries, so `a == not b` is refused while `a == (not b)`
    // parses.
    for (const std::string_view op : {"==", "!=", "<", "<=", ">", ">="}) {
      if (!isSymbol(op)) continue;
      take();
      auto e = node(TemplateExpression::Kind::Compare);
      // A new string moved in: assigning the view into the empty name goes
      // through std::string::_M_replace, where GCC 12 warns of an overlap
      // that cannot happen (-Wrestrict).
      e->name = std::string(op);
      e->operands.push_back(std::move(left));
      e->operands.push_back(primary());
      return e;
    }
    return left;
  }
  std::unique_ptr<TemplateExpression> primary() {
    const TemplateToken& token = peek();
    switch (token.kind) {
      case TemplateToken::Kind::String: {
        auto e = node(TemplateExpression::Kind::Literal);
        e->literal = take().text;
        return e;
      }
      case TemplateToken::Kind::Number: {
        auto e = node(TemplateExpression::Kind::Literal);
        e->literal = take().number;
        return e;
      }
      case TemplateToken::Kind::Name: return nameOrCall();
      case TemplateToken::Kind::Symbol:
        if (token.text == "(") {
          take();
          // Brackets only steer the parse: the inner tree is returned without a node of its own.
          auto inner = either();
          expectSymbol(")");
          return inner;
        }
        break;
      // fail() does not return, so there is no fall-through and no return value is needed at the
      // end.
      case TemplateToken::Kind::End: fail("expected an expression");
    }
    fail(fmt::format("unexpected '{}'", describe(token)));
  }
  std::unique_ptr<TemplateExpression> nameOrCall() {
    static constexpr std::string_view kReserved[] = {"and", "or", "not", "if", "else", "endif", "set"};
    if (isName("true") || isName("false")) {
      auto e = node(TemplateExpression::Kind::Literal);
      e->literal = take().text == "true";
      return e;
    }
    // Without this check, `a and or` would take `or` for a variable.
    for (const std::string_view word : kReserved) {
      if (isName(word)) fail(fmt::format("unexpected '{}'", word));
    }
    const TemplateToken name = take();
    // Only a following '(' makes a call, so a bare `exists` is an ordinary variable name.
    if (!isSymbol("(")) {
      auto e = node(TemplateExpression::Kind::Name);
      e->name = name.text;
      return e;
    }
    const BuiltinFunction* function = nullptr;
    for (const BuiltinFunction& f : kBuiltinFunctions) {
      if (f.name == name.text) function = &f;
    }
    // Functions are resolved while parsing, so an unknown one fails even in a branch that would
    // never be rendered.
    if (function == nullptr) failAt(source_, name.offset, fmt::format("unknown function '{}'", name.text));
    take();
    auto e = node(TemplateExpression::Kind::Call);
    e->name = name.text;
    // Each argument but the first needs a comma before it, and a comma needs an argument after it,
    // so `default(a,)` fails. At the end of the tag one of the calls inside throws, so the loop
    // cannot run on.
    while (!isSymbol(")")) {
      if (!e->operands.empty()) expectSymbol(",");
      e->operands.push_back(either());
    }
    if (e->operands.size() != function->arguments) {
      failAt(source_, name.offset,
             fmt::format("function '{}' takes {} argument(s), given {}", name.text, function->arguments, e->operands.size()));
    }
    take();
    return e;
  }

  std::string_view source_;
  std::vector<TemplateToken> tokens_;
  std::size_t next_ = 0;
  int depth_ = 0;
};

// Builds the node tree from the chunks, statement by statement.
class TemplateTreeBuilder {
 public:
  TemplateTreeBuilder(std::string_view source, std::vector<TemplateChunk> chunks)
      : source_(source), chunks_(std::move(chunks)) {}

  TemplateNodes build() {
    // Null marks the top level, where an `else` or `endif` has no block to end.
    TemplateNodes nodes = until(nullptr);
    return nodes;
  }

 private:
  // Nodes up to the end, or up to a statement that ends the open block; the
  // word of that statement is left in `closer` with its parser.
  TemplateNodes until(std::optional<ExpressionParser>* closer) {
    TemplateNodes nodes;
    while (next_ < chunks_.size()) {
      // next_ is shared with the nested calls: when conditional() returns, this loop goes on
      // behind that block's `endif`.
      const TemplateChunk& chunk = chunks_[next_++];
      if (chunk.kind == TemplateChunk::Kind::Text) {
        TemplateNode text;
        text.text = chunk.text;
        nodes.push_back(std::move(text));
        continue;
      }
      ExpressionParser parser(source_, tokensOf(source_, chunk));
      if (chunk.kind == TemplateChunk::Kind::Expression) {
        TemplateNode print;
        print.kind = TemplateNode::Kind::Print;
        print.expression = parser.expression();
        parser.expectEnd();
        nodes.push_back(std::move(print));
        continue;
      }
      if (parser.isName("if")) {
        parser.take();
        nodes.push_back(conditional(parser));
      } else if (parser.isName("set")) {
        parser.take();
        if (parser.peek().kind != TemplateToken::Kind::Name) parser.fail("expected a name after 'set'");
        TemplateNode set;
        set.kind = TemplateNode::Kind::Set;
        set.text = parser.take().text;
        parser.expectSymbol("=");
        set.expression = parser.expression();
        parser.expectEnd();
        nodes.push_back(std::move(set));
      } else if (parser.isName("else") || parser.isName("endif")) {
        if (closer == nullptr) parser.fail(fmt::format("'{}' without 'if'", parser.peek().text));
        closer->emplace(std::move(parser));
        return nodes;
      } else if (parser.peek().kind == TemplateToken::Kind::End) {
        parser.fail("expected a statement");
      } else {
        parser.fail(fmt::format("unknown statement '{}'", parser.peek().text));
      }
    }
    // Because this throws, until() returns to conditional() only with `closer` filled, and
    // conditional() may use it unchecked.
    if (closer != nullptr) failAt(source_, source_.size(), "'if' without 'endif'");
    return nodes;
  }

  TemplateNode conditional(ExpressionParser& opening) {
    // Held until the block's `endif`, so it counts blocks open at once, not blocks in a row.
    // Expressions have a separate count that starts at zero in each tag.
    const NestingLevel level(depth_, [&opening] { opening.fail("'if' blocks nested too deeply"); });
    TemplateNode node;
    node.kind = TemplateNode::Kind::Conditional;
    std::unique_ptr<TemplateExpression> condition = opening.expression();
    opening.expectEnd();
    // Each round reads one branch. `if a`, `else if b`, `else`, `endif` give three branches of one
    // node, the last without a condition, so a long `else if` chain adds no nesting.
    for (;;) {
      std::optional<ExpressionParser> closer;
      TemplateNodes body = until(&closer);
      node.branches.push_back({std::move(condition), std::move(body)});
      if (closer->isName("endif")) {
        closer->take();
        closer->expectEnd();
        return node;
      }
      // Only the last branch may be a plain "else".
      if (!node.branches.back().condition) closer->fail("'else' after 'else'");
      closer->take();  // else
      if (closer->isName("if")) {
        closer->take();
        condition = closer->expression();
      } else {
        // A null condition marks the plain `else`, which rendering takes as a match.
        condition.reset();
      }
      closer->expectEnd();
    }
  }

  std::string_view source_;
  std::vector<TemplateChunk> chunks_;
  std::size_t next_ = 0;
  int depth_ = 0;
};

}  // namespace

TemplateNodes parseTemplate(std::string_view source, const TemplateEnvironment& environment) {
  TemplateLexer lexer(source, environment);
  std::vector<TemplateChunk> chunks = lexer.chunks();
  return TemplateTreeBuilder(source, std::move(chunks)).build();
}

}  // namespace qor::templates
