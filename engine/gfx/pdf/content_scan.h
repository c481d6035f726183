// The tokens of a PDF content stream, read straight from its bytes, for
// rewrites that change a few operators and copy everything else as it is:
// numbers and operators each a token of their own; a string, a name and
// each bracket of an array or a dictionary a token the rewrite passes over;
// an inline image (BI, its dictionary, ID, its data, EI) one token whole.
// Comments and whitespace lie between tokens.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qor::gfx {

struct ContentToken {
  enum class Kind : unsigned char { Number, Operator, Other };
  Kind kind = Kind::Other;
  // The token's bytes in the stream: [begin, end).
  std::size_t begin = 0;
  std::size_t end = 0;
};

class ContentScanner {
 public:
  explicit ContentScanner(std::string_view data) : data_(data) {}

  // The next token, or nothing at the end of the stream. Malformed bytes
  // (an unclosed string, a stray delimiter) end in a token of their own;
  // every byte is passed once.
  std::optional<ContentToken> next();

  // Where the next token is looked for.
  std::size_t position() const { return at_; }

  std::string_view text(const ContentToken& token) const {
    return data_.substr(token.begin, token.end - token.begin);
  }

 private:
  std::size_t skipInlineImage(std::size_t at);
  std::size_t literalEnd(std::size_t at) const;
  std::size_t regularEnd(std::size_t at) const;

  std::string_view data_;
  std::size_t at_ = 0;
};

}  // namespace qor::gfx
