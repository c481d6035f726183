/*
 * Checks and reads JSON text in place, moving one pointer forward through a view that the caller
 * keeps alive. A read looks at the next byte with peek, counts the value against the limits and
 * the stop flag, then scans it; text is copied only for strings and names that are kept. The stack
 * of open levels tells nextMember and nextElement whether a comma is due. A caller opens a level,
 * then alternates nextMember or nextElement with a read of one value until the answer is false,
 * and asks failed() whether that was the end or a fault.
 */
#include "engine/types/json_token_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor::types {

namespace token_text {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for other characters, which makes scanEscape refuse the escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes a code point of at most 0x10FFFF that is no surrogate, which scanEscape has made sure of.
// U+20AC, for example, falls in the three-byte range and becomes E2 82 AC.
void appendUtf8(std::string& text, std::uint32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Past the bytes of a string that stand for themselves: none of them a
// quote, a backslash, a control byte or a byte of a multibyte character.
const char* plainRun(const char* at, const char* end) {
#if defined(__SSE2__)
  // Runs only while 16 bytes are left, so the load stays within the text; it needs no alignment.
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // As signed bytes, those of multibyte characters are below 0x20 too.
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                     _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
    // Bit i of the mask stands for byte i, so the lowest set bit marks the first byte to stop at:
    // a quote at index 5 gives 5 trailing zeros and the result at + 5.
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special)); mask != 0) {
      return at + __builtin_ctz(mask);
    }
  }
#endif
  // Takes the last bytes, fewer than 16 after the loop above, or the whole run where SSE2 is not
  // available.
  for (; at != end; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
  }
  return at;
}

}  // namespace token_text

namespace token_text {

// The power of ten of a number's first significant digit (of a number out
// of a double's range: above 0 beyond the largest, below it under the
// smallest).
long long decimalOrder(std::string_view written) {
  // "0.00123" gives -3, as the two zeros and the 1 after the point take one off each. "123.4"
  // gives 2, and "0.5e400" gives 399.
  std::size_t at = written.starts_with('-') ? 1 : 0;
  long long order = 0;
  bool significant = false;
  for (; at < written.size() && isDigit(written[at]); ++at) {
    if (significant || written[at] != '0') {
      if (significant) ++order;
      significant = true;
    }
  }
  if (at < written.size() && written[at] == '.') {
    for (++at; at < written.size() && isDigit(written[at]); ++at) {
      if (!significant) {
        --order;
        if (written[at] != '0') significant = true;
      }
    }
  }
  if (at < written.size() && (written[at] == 'e' || written[at] == 'E')) {
    ++at;
    const bool minus = at < written.size() && written[at] == '-';
    if (at < written.size() && (written[at] == '-' || written[at] == '+')) ++at;
    long long exponent = 0;
    for (; at < written.size() && isDigit(written[at]); ++at) {
      // The cap keeps a long run of exponent digits from overflowing, and lies far beyond the
      // exponents of a double.
      exponent = std::min<long long>(exponent * 10 + (written[at] - '0'), 1LL << 40);
    }
    order += minus ? -exponent : exponent;
  }
  return order;
}

}  // namespace token_text

// from_chars reports the same error for numbers too large and too small and leaves the value
// untouched, so the decimal order tells them apart: 1e400 has order 400 and becomes infinity,
// -1e-400 has order -400 and becomes -0.0.
double decimalValue(std::string_view written) {
  double value = 0.0;
  if (std::from_chars(written.data(), written.data() + written.size(), value).ec == std::errc::result_out_of_range) {
    value = token_text::decimalOrder(written) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (written.starts_with('-')) value = -value;
  }
  return value;
}

JsonTokenReader::JsonTokenReader(std::string_view text, const JsonLimits& limits, const std::atomic<bool>* stop)
    : begin_(text.data()), at_(text.data()), end_(text.data() + text.size()), limits_(limits), stop_(stop) {
  // Only the read position passes the byte order mark; the offsets in a Mark still count from
  // begin_, with these three bytes included.
  if (text.starts_with(token_text::kByteOrderMark)) at_ += token_text::kByteOrderMark.size();
}

// Judges by one byte and takes only white space, so it can be called again without effect. "tru"
// still gives True here and fails later in readLiteral.
JsonTokenReader::Next JsonTokenReader::peek() {
  skipWhiteSpace();
  if (failed_ || at_ == end_) return Next::Other;
  switch (*at_) {
    case '{':
      return Next::Object;
    case '[':
      return Next::Array;
    case '"':
      return Next::String;
    case 't':
      return Next::True;
    case 'f':
      return Next::False;
    case 'n':
      return Next::Null;
    default:
      return *at_ == '-' || token_text::isDigit(*at_) ? Next::Number : Next::Other;
  }
}

// Called once for each value before it is scanned, with arrays and objects included and member
// names left out. With maxValues at 3 the fourth value fails. The stop flag is polled here, so a
// long read ends at the next value after it is set.
bool JsonTokenReader::count() {
  if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) return fail();
  if (++values_ > limits_.maxValues) return fail();
  return true;
}

bool JsonTokenReader::open(bool object) {
  if (peek() != (object ? Next::Object : Next::Array) || !count()) return fail();
  // Checked before the push, so open_ holds at most maxDepth levels: with a limit of 2, a third
  // nested bracket fails.
  if (open_.size() >= limits_.maxDepth) return fail();
  ++at_;
  open_.push_back({object, true});
  return true;
}

bool JsonTokenReader::openObject() { return open(true); }

bool JsonTokenReader::openArray() { return open(false); }

// The false means that the level has ended, and nextMember and nextElement hand it on as their
// answer. failed_ stays unset, which sets this apart from a fault.
bool JsonTokenReader::close() {
  ++at_;
  open_.pop_back();
  return false;
}

bool JsonTokenReader::expect(char separator) {
  skipWhiteSpace();
  if (at_ == end_ || *at_ != separator) return fail();
  ++at_;
  return true;
}

// Takes the comma, the name and the colon, and leaves the reader in front of the value. With kKeep
// false the name is still checked but not stored, and `name` may be null.
template <bool kKeep>
bool JsonTokenReader::member(std::string* name) {
  if (failed_ || open_.empty() || !open_.back().object) return fail();
  skipWhiteSpace();
  if (at_ == end_) return fail();
  Level& level = open_.back();
  // Looked for before the comma, so `{}` and `{"a":1}` close here, while in `{"a":1,}` the comma
  // is taken and the missing quote then fails.
  if (*at_ == '}') return close();
  if (!level.first && !expect(',')) return false;
  level.first = false;
  skipWhiteSpace();
  if (at_ == end_ || *at_ != '"') return fail();
  return scanString<kKeep>(name) && expect(':');
}

bool JsonTokenReader::nextMember(std::string& name) { return member<true>(&name); }

// The first call after the opening bracket takes no comma, as none is due. In `[1,]` the second
// call takes the comma and returns true, and the read that follows fails on the bracket.
bool JsonTokenReader::nextElement() {
  if (failed_ || open_.empty() || open_.back().object) return fail();
  skipWhiteSpace();
  if (at_ == end_) return fail();
  Level& level = open_.back();
  if (*at_ == ']' && level.first) return close();
  if (level.first) {
    level.first = false;
    return true;
  }
  if (*at_ == ']') return close();
  return expect(',');
}

bool JsonTokenReader::readString(std::string& text) {
  if (peek() != Next::String || !count()) return fail();
  return scanString<true>(&text);
}

bool JsonTokenReader::readNumber(std::string_view& written, bool& integer) {
  if (peek() != Next::Number || !count()) return fail();
  return scanNumber(written, integer);
}

bool JsonTokenReader::readLiteral() {
  const Next next = peek();
  const std::string_view word = next == Next::True ? "true" : next == Next::False ? "false" : "null";
  if ((next != Next::True && next != Next::False && next != Next::Null) || !count()) return fail();
  // peek has seen only the first letter, so the whole word is compared here, after a length check
  // that keeps memcmp within the text. In "truex" the x is left for what comes next, such as
  // expect or atEnd, to refuse.
  if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0) {
    return fail();
  }
  at_ += word.size();
  return true;
}

// Works with the stack of open levels instead of recursion, so nesting does not deepen the call
// stack. In `[1,{"a":2}]` it opens the array, reads 1, opens the object and reads 2; the inner
// loop then closes both levels and stops at the depth it began with, four values having been
// counted.
bool JsonTokenReader::skipValue() {
  const std::size_t base = open_.size();
  std::string_view written;
  bool integer = false;
  for (;;) {
    switch (peek()) {
      case Next::Object:
      case Next::Array:
        if (!open(*at_ == '{')) return false;
        break;
      case Next::String:
        if (!count() || !scanString<false>(nullptr)) return false;
        break;
      case Next::Number:
        if (!readNumber(written, integer)) return false;
        break;
      case Next::True:
      case Next::False:
      case Next::Null:
        if (!readLiteral()) return false;
        break;
      case Next::Other:
        return fail();
    }
    // On to the next value, closing the levels that end here.
    for (;;) {
      if (open_.size() == base) return true;
      const bool more = open_.back().object ? member<false>(nullptr) : nextElement();
      // A closed level and a fault both give false, so failed_ has to be asked before going on to
      // the enclosing level.
      if (failed_) return false;
      if (more) break;
    }
  }
}

bool JsonTokenReader::atEnd() {
  skipWhiteSpace();
  return !failed_ && at_ == end_ && open_.empty();
}

// Brings back the position, the count and the depth, but not failed_ or the `first` flags of the
// levels that stay open. A mark taken right before a value suits this, as the flag of its level is
// already cleared there.
void JsonTokenReader::rewind(const Mark& mark) {
  at_ = begin_ + mark.offset;
  values_ = mark.values;
  open_.resize(mark.levels);
}

// Expects the reader on the opening quote, which the callers have checked. Plain stretches are
// appended in one piece. On a failure, what was appended so far stays in `text`.
template <bool kKeep>
bool JsonTokenReader::scanString(std::string* text) {
  ++at_;  // the opening quote
  for (;;) {
    const char* run = at_;
    at_ = token_text::plainRun(at_, end_);
    if constexpr (kKeep) text->append(run, static_cast<std::size_t>(at_ - run));
    if (at_ == end_) return fail();
    const auto c = static_cast<unsigned char>(*at_);
    if (c == '"') {
      ++at_;
      return true;
    }
    if (c == '\\') {
      if (!scanEscape(kKeep ? text : nullptr)) return false;
      continue;
    }
    if (c < 0x80) return fail();  // a control byte
    const char* character = at_;
    if (!scanMultibyte()) return false;
    if constexpr (kKeep) text->append(character, static_cast<std::size_t>(at_ - character));
  }
}

template bool JsonTokenReader::scanString<true>(std::string*);
template bool JsonTokenReader::scanString<false>(std::string*);

// Enters on the backslash; a null `text` means that the escape is checked but not stored.
bool JsonTokenReader::scanEscape(std::string* text) {
  if (end_ - at_ < 2) return fail();
  const char escaped = at_[1];
  at_ += 2;
  char plain = 0;
  switch (escaped) {
    case '"':
    case '\\':
    case '/':
      plain = escaped;
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u':
      break;
    default:
      return fail();
  }
  if (escaped != 'u') {
    if (text != nullptr) *text += plain;
    return true;
  }
  // Moves on only when all four digits are good, and gives -1 otherwise.
  const auto hex4 = [this]() -> int {
    if (end_ - at_ < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = token_text::hexValue(at_[i]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    at_ += 4;
    return value;
  };
  const int first = hex4();
  // A low surrogate without a high one before it names no character.
  if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) return fail();
  std::uint32_t code = static_cast<std::uint32_t>(first);
  if (first >= 0xD800 && first <= 0xDBFF) {
    // A high surrogate takes the low one that must follow it.
    if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return fail();
    at_ += 2;
    const int second = hex4();
    // The -1 of hex4 lies below 0xDC00, so bad digits are refused here as well.
    if (second < 0xDC00 || second > 0xDFFF) return fail();
    code = 0x10000 + ((code - 0xD800) << 10) + static_cast<std::uint32_t>(second - 0xDC00);
  }
  if (text != nullptr) token_text::appendUtf8(*text, code);
  return true;
}

// The limits on the second byte keep out ill-formed characters: E0 starts at A0 and F0 at 90
// against overlong forms, ED ends at 9F against surrogates, and F4 ends at 8F against code points
// above U+10FFFF. The leads C0, C1 and those from F5 up match no branch.
bool JsonTokenReader::scanMultibyte() {
  // The zero past the end lies outside the ranges below, so a character cut off by the end of the
  // text is refused without reading beyond it.
  const auto byte = [this](std::size_t i) { return at_ + i < end_ ? static_cast<unsigned char>(at_[i]) : 0u; };
  const auto within = [&](std::size_t i, unsigned low, unsigned high) { return byte(i) >= low && byte(i) <= high; };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  bool formed = false;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    formed = within(1, 0x80, 0xBF);
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    formed = within(1, low, high) && within(2, 0x80, 0xBF);
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    formed = within(1, low, high) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF);
  }
  if (!formed) return fail();
  at_ += length;
  return true;
}

// Expects a minus or a digit at the reader. `written` points into the text and is no copy.
bool JsonTokenReader::scanNumber(std::string_view& written, bool& integer) {
  const char* start = at_;
  if (*at_ == '-') ++at_;
  if (at_ == end_) return fail();
  // A leading zero stands alone: in "01" the number ends after the 0, and the 1 is left for the
  // next step to refuse.
  if (*at_ == '0') {
    ++at_;
  } else if (token_text::isDigit(*at_)) {
    while (at_ != end_ && token_text::isDigit(*at_)) ++at_;
  } else {
    return fail();
  }
  integer = true;
  bool exponent = false;
  const auto digits = [this] {
    if (at_ == end_ || !token_text::isDigit(*at_)) return false;
    while (at_ != end_ && token_text::isDigit(*at_)) ++at_;
    return true;
  };
  if (at_ != end_ && *at_ == '.') {
    ++at_;
    integer = false;
    if (!digits()) return fail();
  }
  if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
    ++at_;
    integer = false;
    exponent = true;
    if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
    if (!digits()) return fail();
  }
  written = {start, static_cast<std::size_t>(at_ - start)};
  // Only an exponent or more digits than a double's largest value has can
  // take a number beyond a double, which the parse refuses; it converts as
  // strtod does, so that one below the smallest double is zero.
  if (exponent || written.size() > 300) {
    // 1e400 converts to infinity and fails, while 1e-400 converts to zero and passes.
    if (!std::isfinite(decimalValue(written))) return fail();
  }
  return true;
}

}  // namespace qor::types
