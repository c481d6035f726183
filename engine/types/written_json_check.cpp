/*
 * Follows JSON text character by character and notes the first limit that it goes beyond. State is
 * kept between calls, so a piece may end anywhere, even between a backslash and the character it
 * escapes. Characters go to the string, name or token being read, or else to the structure between
 * them, which keeps a stack of levels for naming a place. Once an excess is noted no other
 * replaces it, but its figure may still grow until its token, its run or the text ends. The result
 * is complete only after finish.
 */
#include "engine/types/written_json_check.h"

#include <span>

#include <fmt/format.h>

namespace qor::types {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// A name written as it is after a dot: letters, digits and "_", not led
// by a digit.
bool isPlainName(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

// The longest member name a place shows whole.
constexpr std::size_t kShownName = 64;

}  // namespace

void WrittenJsonCheck::read(std::string_view piece) {
  const char* at = piece.data();
  const char* const end = at + piece.size();
  while (at < end) {
    if (within_ == Within::String && !escaped_) {
      // The bytes of a string that end neither it nor an escape, at once.
      const char* plain = at;
      while (plain < end && *plain != '"' && *plain != '\\') ++plain;
      if (plain != at) {
        token_ += static_cast<std::size_t>(plain - at);
        if (token_ > limits_.maxTokenLength && !excess_) beyond(JsonLimitFault::TokenTooLong, "string", token_);
        // The quote or backslash that stopped the run is left for take; names always go through
        // take, because their bytes are stored.
        at = plain;
        continue;
      }
    }
    take(*at++);
  }
}

void WrittenJsonCheck::take(char c) {
  if (within_ == Within::String || within_ == Within::Name) {
    const bool closing = !escaped_ && c == '"';
    // An escaped backslash escapes nothing itself, so in "\\" the second quote closes the string.
    escaped_ = !escaped_ && c == '\\';
    if (closing) {
      // The bulk reading of strings does not update the figure, so the full length is set here.
      if (growing_) excess_->figure = token_;
      growing_ = false;
      within_ = Within::Between;
      return;
    }
    ++token_;
    if (within_ == Within::Name) {
      // A level is sure to exist, since a name begins only inside an object. One byte beyond
      // kShownName is stored, which tells place that the name was cut.
      std::string& name = levels_[depth_ - 1].name;
      if (name.size() <= kShownName) name.push_back(c);
    }
    if (token_ > limits_.maxTokenLength && !excess_) {
      beyond(JsonLimitFault::TokenTooLong, within_ == Within::Name ? "member name" : "string", token_);
    }
    return;
  }
  if (within_ == Within::Token) {
    if (!isSpace(c) && c != ',' && c != ':' && c != ']' && c != '}' && c != '[' && c != '{' && c != '"') {
      ++token_;
      if (growing_) excess_->figure = token_;
      if (token_ > limits_.maxTokenLength && !excess_) beyond(JsonLimitFault::TokenTooLong, tokenKind(), token_);
      return;
    }
    // The character that ends a number or word is no part of it, and still has to be handled as
    // structure or white space.
    endToken();
  }
  between(c);
}

void WrittenJsonCheck::between(char c) {
  if (isSpace(c)) {
    ++space_;
    if (growing_) excess_->figure = space_;
    if (space_ > limits_.maxWhiteSpace && !excess_) beyond(JsonLimitFault::WhiteSpaceTooLong, "", space_);
    return;
  }
  if (space_ != 0) {
    space_ = 0;
    // The run is over, so its figure must not grow with the next run of white space.
    growing_ = growing_ && excess_->fault != JsonLimitFault::WhiteSpaceTooLong;
  }
  Level* level = depth_ == 0 ? nullptr : &levels_[depth_ - 1];
  switch (c) {
    case '"':
      token_ = 0;
      // A string here is a member name and does not count as a value: {"a":1} holds two values,
      // the object and the 1.
      if (level != nullptr && level->object && level->atName) {
        level->name.clear();
        within_ = Within::Name;
      } else {
        startValue();
        within_ = Within::String;
      }
      return;
    case '{':
    case '[':
      startValue();
      // Its level is one more than those it is in.
      if (depth_ >= limits_.maxDepth && !excess_) {
        // Noted before the level is opened, so the place names the container itself. The level is
        // known at once, so nothing is left to grow.
        beyond(JsonLimitFault::TooDeep, "", depth_ + 1);
        growing_ = false;
      }
      // Opening may reallocate levels_, after which the level pointer above must not be used.
      open(c == '{');
      return;
    case '}':
    case ']':
      // A closing bracket with nothing open is ignored, which keeps depth_ from wrapping below
      // zero.
      if (level != nullptr) --depth_;
      return;
    case ':':
      if (level != nullptr) level->atName = false;
      return;
    case ',':
      if (level != nullptr) {
        ++level->index;
        // After a comma an object expects a name again, an array another value.
        level->atName = level->object;
      }
      return;
    default:
      startValue();
      within_ = Within::Token;
      // Set before the length test, since tokenKind reads it.
      word_ = c == 't' || c == 'f' || c == 'n';
      token_ = 1;
      if (token_ > limits_.maxTokenLength && !excess_) beyond(JsonLimitFault::TokenTooLong, tokenKind(), token_);
      return;
  }
}

void WrittenJsonCheck::open(bool object) {
  // The levels left keep their names' room for the next ones.
  if (depth_ == levels_.size()) levels_.emplace_back();
  Level& level = levels_[depth_++];
  level.object = object;
  level.index = 0;
  level.atName = object;
  level.name.clear();
}

void WrittenJsonCheck::startValue() {
  ++values_;
  if (values_ > limits_.maxValues && !excess_) {
    beyond(JsonLimitFault::TooManyValues, "", values_);
    growing_ = false;
  }
}

void WrittenJsonCheck::endToken() {
  growing_ = false;
  within_ = Within::Between;
}

void WrittenJsonCheck::beyond(JsonLimitFault fault, std::string_view token, std::size_t figure) {
  // The place is taken now, while the levels still stand as they do at the excess. With a token
  // limit of 2, {"a":[1,2,"xyz"]} gives "a[2]" and the figure 3.
  excess_ = WrittenJsonExcess{fault, token, place(), figure};
  growing_ = true;
}

std::string WrittenJsonCheck::place() const {
  std::string out;
  // Levels beyond depth_ are closed ones kept for reuse and hold old names.
  for (const Level& level : std::span(levels_).first(depth_)) {
    if (!level.object) {
      out += fmt::format("[{}]", level.index);
    } else if (level.atName && within_ != Within::Name) {
      // Between members: the object itself.
      continue;
    } else if (level.name.size() > kShownName) {
      out += fmt::format("[\"{}...\"]", std::string_view(level.name).substr(0, kShownName));
    } else if (isPlainName(level.name)) {
      out += fmt::format("{}{}", out.empty() ? "" : ".", level.name);
    } else {
      out += fmt::format("[\"{}\"]", level.name);
    }
  }
  return out;
}

const std::optional<WrittenJsonExcess>& WrittenJsonCheck::finish() {
  // A number or word at the top has no character after it to end it.
  if (within_ == Within::Token) endToken();
  growing_ = false;
  // Values went on being counted after the limit was passed, so this figure is the count for the
  // whole text.
  if (excess_ && excess_->fault == JsonLimitFault::TooManyValues) excess_->figure = values_;
  return excess_;
}

}  // namespace qor::types
