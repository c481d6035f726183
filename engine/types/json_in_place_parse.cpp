#include "engine/types/json_in_place_parse.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ranges>
#include <system_error>
#include <utility>
#include <vector>

#include <rapidjson/reader.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor::types {

namespace {

using Document = rapidjson::Document;
using rapidjson::SizeType;

// Decimals of up to this many digits, with no exponent, are converted here:
// their digits make an integer below 2^53, and its quotient by a power of
// ten is the correctly rounded double, as in RapidJSON's exact path.
constexpr int kShortDecimalDigits = 15;
constexpr double kPowersOfTen[kShortDecimalDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// Integers of up to this many digits fit 64 bits whatever their digits.
constexpr int kShortIntegerDigits = 18;

// White space: ' ', '\n', '\r' and '\t', one test of a bit mask.
bool isSpace(char c) {
  constexpr std::uint64_t kSpaces = (std::uint64_t{1} << ' ') | (std::uint64_t{1} << '\n') |
                                    (std::uint64_t{1} << '\r') | (std::uint64_t{1} << '\t');
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' && ((kSpaces >> byte) & 1) != 0;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Ends a run of plain string bytes: a quote, an escape or a control byte
// (the text's closing NUL among them).
bool endsPlainRun(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

// Four hex digits from `at`; stops at the first that is none, so it never
// reads past the text's closing NUL.
bool readHex4(const char* at, unsigned& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = at[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    value = value * 16 + digit;
  }
  return true;
}

void putUtf8(char*& out, unsigned codepoint) {
  auto put = [&](unsigned byte) { *out++ = static_cast<char>(byte); };
  if (codepoint <= 0x7F) {
    put(codepoint);
  } else if (codepoint <= 0x7FF) {
    put(0xC0 | (codepoint >> 6));
    put(0x80 | (codepoint & 0x3F));
  } else if (codepoint <= 0xFFFF) {
    put(0xE0 | (codepoint >> 12));
    put(0x80 | ((codepoint >> 6) & 0x3F));
    put(0x80 | (codepoint & 0x3F));
  } else {
    put(0xF0 | (codepoint >> 18));
    put(0x80 | ((codepoint >> 12) & 0x3F));
    put(0x80 | ((codepoint >> 6) & 0x3F));
    put(0x80 | (codepoint & 0x3F));
  }
}

// The first byte at or after `at` that ends a run of plain string bytes.
char* scanPlainRun(char* at, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  while (end - at >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, lastControl), lastControl);
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (mask != 0) return at + __builtin_ctz(mask);
    at += 16;
  }
#endif
  while (!endsPlainRun(*at)) ++at;
  return at;
}

// Where and why a parse stopped: the first fault met.
struct Fault {
  const char* at = nullptr;
  std::string_view what;
  // Records the fault unless an earlier one is recorded; gives null.
  char* set(const char* place, std::string_view why) {
    if (at == nullptr) {
      at = place;
      what = why;
    }
    return nullptr;
  }
};

// Resolves the escapes from `at` to the closing quote, writing the string's
// bytes from `out` on (never ahead of `at`), the text ending at `end`.
// Gives the quote's place, or null for a fault (recorded in `fault`); `out`
// is left after the last byte written.
char* unescape(char* at, const char* end, char*& out, Fault& fault) {
  for (;;) {
    const char c = *at;
    if (c == '"') return at;
    if (static_cast<unsigned char>(c) < 0x20) {
      return fault.set(at, at == end ? "a string that does not end" : "a control character in a string");
    }
    if (c != '\\') {
      *out++ = c;
      ++at;
      continue;
    }
    char plain = 0;
    switch (at[1]) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': break;
      default: return fault.set(at, "an escape that JSON does not have");
    }
    if (plain != 0) {
      *out++ = plain;
      at += 2;
      continue;
    }
    unsigned codepoint;
    if (!readHex4(at + 2, codepoint)) return fault.set(at, "a \\u escape without four hex digits");
    at += 6;
    if (codepoint >= 0xD800 && codepoint <= 0xDBFF) {
      // A high surrogate takes the low one that must follow it.
      unsigned low;
      if (at[0] != '\\' || at[1] != 'u' || !readHex4(at + 2, low) || low < 0xDC00 || low > 0xDFFF) {
        return fault.set(at - 6, "a high surrogate escape (\\uD800 to \\uDBFF) without the low surrogate that must follow it");
      }
      at += 6;
      codepoint = (((codepoint - 0xD800) << 10) | (low - 0xDC00)) + 0x10000;
    }
    putUtf8(out, codepoint);
  }
}

// Takes the number RapidJSON's reader reads (as text: its place and length
// are all that is needed) and nothing else.
struct NumberSpan : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NumberSpan> {
  bool Default() { return false; }
  bool RawNumber(const char*, SizeType, bool) { return true; }
};

// The power of ten of the first nonzero digit of a number's text (its
// digits from `digits` to `last`, with a fraction and an exponent or not):
// 0 for 1.5, -3 for 0.00125e0, 2 for 1.0e2. The exponent's digits are
// counted up to a billion, far beyond every double.
long long decimalOrder(const char* digits, const char* last) {
  long long order = -1;
  bool nonzero = false;
  bool fraction = false;
  const char* at = digits;
  for (; at != last && *at != 'e' && *at != 'E'; ++at) {
    if (*at == '.') {
      fraction = true;
      continue;
    }
    if (!fraction) {
      if (nonzero || *at != '0') ++order;
      nonzero = nonzero || *at != '0';
    } else if (!nonzero) {
      if (*at != '0') nonzero = true;
      else --order;
    }
  }
  long long exponent = 0;
  if (at != last) {
    ++at;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    for (; at != last; ++at) exponent = std::min(exponent * 10 + (*at - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  return order + exponent;
}

// The parse keeps the objects and arrays it is in on the heap, so that any
// nesting takes no more of the call stack. Each step takes the place of the
// first byte of what it reads and gives the place after it, or null for a
// fault.
class Parser {
 public:
  Parser(char* text, std::size_t size, Document& document, const JsonLimits& limits,
         std::span<const std::string_view> keptMembers, JsonElementStream* stream)
      : text_(text), end_(text + size), out_(&document), limits_(limits), keptMembers_(keptMembers), stream_(stream) {}

  // Why the parse stopped at an array, object or value beyond a limit.
  JsonLimitFault fault() const { return fault_; }
  // Where and why a text that is no JSON stopped the parse.
  JsonSyntaxFault syntaxFault() const {
    return {syntax_.at == nullptr ? 0 : static_cast<std::size_t>(syntax_.at - text_), syntax_.what};
  }

  bool parse() {
    char* at = skipSpace(text_);
    if (at == end_) {
      syntax_.set(at, "no value");
      return false;
    }
    if (!(at = values(at, 0))) return false;
    // A NUL is no token: it ends the parse before the end of the text.
    at = skipSpace(at);
    if (at != end_) syntax_.set(at, "more after the end of the value");
    return at == end_ && fault_ == JsonLimitFault::None;
  }

 private:
  // Reads values from `at` on until the objects and arrays open come back
  // to `depth` of them: one whole value from where there are that many.
  // Gives the place after it.
  char* values(char* at, std::size_t depth) {
    for (;;) {
      bool opened = false;
      // An element's own value is read here, in the element's parse.
      at = level_ > depth && inStreamedArray() ? element(at) : value(at, opened);
      if (at == nullptr) return nullptr;
      if (opened) continue;
      if (level_ == depth) return at;
      at = afterValue(at, depth);
      if (at == nullptr || level_ == depth) return at;
    }
  }

 private:
  struct Open {
    SizeType count;
    bool object;
    // An array whose elements go to the stream, not into the document.
    bool streamed = false;
  };

  bool inStreamedArray() const { return topStreamed_; }

  // Refuses the text for the first limit it passes; gives null.
  char* beyond(JsonLimitFault fault) {
    if (fault_ == JsonLimitFault::None) fault_ = fault;
    return nullptr;
  }

  // Passes the white space at `at`. A run longer than maxWhiteSpace is
  // refused, and the text's end given, where no value or name follows.
  char* skipSpace(char* at) {
    // Most runs are none or one byte long (a line break, a space after a
    // colon).
    if (!isSpace(*at)) return at;
    if (!isSpace(at[1]) && limits_.maxWhiteSpace != 0) return at + 1;
    char* const from = at;
    while (isSpace(*at)) ++at;
    if (static_cast<std::size_t>(at - from) <= limits_.maxWhiteSpace) return at;
    beyond(JsonLimitFault::WhiteSpaceTooLong);
    return const_cast<char*>(end_);
  }

  // A number or word from `at` to `after`: null, refused, when longer than
  // maxTokenLength.
  char* token(const char* at, char* after) {
    if (after != nullptr && static_cast<std::size_t>(after - at) > limits_.maxTokenLength) {
      return beyond(JsonLimitFault::TokenTooLong);
    }
    return after;
  }

  // One element of the streamed array, parsed into the stream's document
  // (its values and levels counted and limited as any others) and handed
  // to the stream. Gives the place after it.
  char* element(char* at) {
    JsonElementDocument& element = stream_->elementDocument();
    elementOut_ = &element;
    char* after = nullptr;
    auto generate = [&](auto&) { return (after = values(at, level_)) != nullptr; };
    element.Populate(generate);
    elementOut_ = nullptr;
    if (after != nullptr) stream_->element(element);
    return after;
  }

  // Hands one value or step to the document being built: the streamed
  // element's while one is read, else the document.
  template <typename Put>
  void put(Put put) {
    if (elementOut_ != nullptr) {
      put(*elementOut_);
    } else {
      put(*out_);
    }
  }

  // Notes a value of the top-level object met before the streamed array.
  void note(std::optional<std::string_view> text) {
    if (level_ == 1 && stream_ != nullptr && !streamBegun_ && !skipping_) notes_.push_back({member_, text});
  }

  // Reads one value. An object or array with something in it is opened
  // instead (`opened`), and the place of its first value is given.
  char* value(char* at, bool& opened) {
    if (++values_ > limits_.maxValues) return beyond(JsonLimitFault::TooManyValues);
    if (atStreamedMember_ && level_ == 1) {
      // The stream's member, its first occurrence: an array of it goes to
      // the stream when the stream takes it. Nothing is noted from here on.
      atStreamedMember_ = false;
      streamBegun_ = true;
      streamNext_ = *at == '[' && stream_->begin(notes_);
    }
    if (*at == '"') {
      char* const after = string(at, false);
      if (after != nullptr && level_ == 1) [[unlikely]] note(string_);
      return after;
    }
    if (level_ == 1) [[unlikely]] note(std::nullopt);
    switch (*at) {
      case '{':
      case '[':
        return open(at, *at == '{', opened);
      case 'n':
        if (at[1] != 'u' || at[2] != 'l' || at[3] != 'l') return syntax_.set(at, "an invalid value");
        if (!skipping_) put([](auto& into) { into.Null(); });
        return token(at, at + 4);
      case 't':
        if (at[1] != 'r' || at[2] != 'u' || at[3] != 'e') return syntax_.set(at, "an invalid value");
        if (!skipping_) put([](auto& into) { into.Bool(true); });
        return token(at, at + 4);
      case 'f':
        if (at[1] != 'a' || at[2] != 'l' || at[3] != 's' || at[4] != 'e') return syntax_.set(at, "an invalid value");
        if (!skipping_) put([](auto& into) { into.Bool(false); });
        return token(at, at + 5);
      default:
        return token(at, number(at));
    }
  }

  // Starts an object or array; an empty one is closed at once, any other
  // is opened and the place of its first value given.
  char* open(char* at, bool object, bool& opened) {
    // Its level is one more than those it is in.
    if (level_ >= limits_.maxDepth) return beyond(JsonLimitFault::TooDeep);
    if (skipping_) {
    } else if (object) {
      put([](auto& into) { into.StartObject(); });
    } else {
      put([](auto& into) { into.StartArray(); });
    }
    const bool streamed = std::exchange(streamNext_, false);
    at = skipSpace(at + 1);
    if (*at == closing(object)) {
      close({0, object});
      return at + 1;
    }
    open_.push_back({0, object, streamed});
    ++level_;
    topStreamed_ = streamed;
    opened = true;
    return object ? memberValue(at) : at;
  }

  static char closing(bool object) { return object ? '}' : ']'; }

  void close(const Open& open) {
    if (skipping_) return;
    if (open.object) {
      put([&](auto& into) { into.EndObject(open.count); });
    } else {
      put([&](auto& into) { into.EndArray(open.count); });
    }
  }

  // Reads a member's name and colon; gives the place of its value. A member
  // of the top-level object that is not kept is skipped: neither it nor
  // anything in its value is built.
  char* memberValue(char* at) {
    // The kept members and the stream's member are those of the top-level
    // object.
    const bool topLevel = level_ == 1;
    if (topLevel && !keptMembers_.empty()) [[unlikely]] skipping_ = !kept(at);
    if (*at != '"') [[unlikely]] return syntax_.set(at, "a member name that is not a string");
    if (!(at = string(at, true))) [[unlikely]] return nullptr;
    if (topLevel && stream_ != nullptr) [[unlikely]] {
      member_ = string_;
      atStreamedMember_ = !skipping_ && !streamBegun_ && member_ == stream_->member();
    } else {
      atStreamedMember_ = false;
    }
    // Most names are followed by a colon and one space.
    if (at[0] == ':' && at[1] == ' ' && !isSpace(at[2]) && limits_.maxWhiteSpace != 0) [[likely]] return at + 2;
    at = skipSpace(at);
    if (*at != ':') return syntax_.set(at, "a member name without its colon");
    return skipSpace(at + 1);
  }

  // After a value: closes the objects and arrays it ends, and gives the
  // place of the next value where a comma follows, or the place after the
  // last value of the level `depth` once no more than `depth` are open.
  char* afterValue(char* at, std::size_t depth) {
    while (level_ > depth) {
      Open& open = open_.back();
      if (open.count == std::numeric_limits<SizeType>::max()) return syntax_.set(at, "more values than a list holds");
      if (skipping_ && level_ == 1) {
        // The skipped member's value has ended: the object has one member
        // fewer.
        skipping_ = false;
      } else if (!skipping_ && !open.streamed) {
        // A streamed element went to the stream, not into the array.
        ++open.count;
      }
      at = skipSpace(at);
      if (*at == ',') {
        at = skipSpace(at + 1);
        return open.object ? memberValue(at) : at;
      }
      if (*at != closing(open.object)) {
        return syntax_.set(at, open.object ? "a missing comma or closing brace" : "a missing comma or closing bracket");
      }
      close(open);
      open_.pop_back();
      --level_;
      topStreamed_ = level_ != 0 && open_.back().streamed;
      ++at;
    }
    return at;
  }

  char* string(char* at, bool isKey) {
    char* const start = at + 1;
    at = scanPlainRun(start, end_);
    char* out = at;
    if (*at != '"' && !(at = unescape(at, end_, out, syntax_))) return nullptr;
    // As written between its quotes.
    if (static_cast<std::size_t>(at - start) > limits_.maxTokenLength) return beyond(JsonLimitFault::TokenTooLong);
    const auto length = static_cast<std::size_t>(out - start);
    if (length > std::numeric_limits<SizeType>::max()) return syntax_.set(start, "a string longer than 4 GiB");
    *out = '\0';
    string_ = std::string_view(start, length);
    if (skipping_) return at + 1;
    if (isKey) {
      put([&](auto& into) { into.Key(start, static_cast<SizeType>(length), false); });
    } else {
      put([&](auto& into) { into.String(start, static_cast<SizeType>(length), false); });
    }
    return at + 1;
  }

  char* number(char* at) {
    char* digit = at;
    const bool minus = *digit == '-';
    if (minus) ++digit;
    const char* const first = digit;
    std::uint64_t significand = 0;
    if (*digit == '0') {
      ++digit;
    } else if (*digit >= '1' && *digit <= '9') {
      while (isDigit(*digit)) {
        if (digit - first == kShortIntegerDigits) return longNumber(at);
        significand = significand * 10 + static_cast<unsigned>(*digit++ - '0');
      }
    } else {
      return longNumber(at);
    }
    if (*digit == '.') {
      const auto integerDigits = digit - first;
      const char* const fraction = ++digit;
      if (!isDigit(*digit)) return longNumber(at);
      while (isDigit(*digit) && integerDigits + (digit - fraction) < kShortDecimalDigits) {
        significand = significand * 10 + static_cast<unsigned>(*digit++ - '0');
      }
      const bool shortDecimal = !isDigit(*digit);
      while (isDigit(*digit)) ++digit;
      if (*digit == 'e' || *digit == 'E') return longNumber(at);
      if (shortDecimal) {
        const double magnitude = static_cast<double>(significand) / kPowersOfTen[digit - fraction];
        putDouble(minus ? -magnitude : magnitude);
      } else {
        // Below 10^18 and with no exponent, nothing RapidJSON's reader
        // refuses; the nearest double.
        double value = 0.0;
        std::from_chars(at, digit, value);
        putDouble(value);
      }
      return digit;
    }
    if (*digit == 'e' || *digit == 'E') return longNumber(at);
    putInteger(minus, significand);
    return digit;
  }

  // An integer of the kinds RapidJSON gives, 32 bits where it fits; false,
  // with nothing stored, for a negative one beyond 64 bits.
  bool putInteger(bool minus, std::uint64_t magnitude) {
    if (minus && magnitude > std::uint64_t{1} << 63) return false;
    if (skipping_) return true;
    if (!minus) {
      if (magnitude <= std::numeric_limits<std::uint32_t>::max()) {
        put([&](auto& into) { into.Uint(static_cast<unsigned>(magnitude)); });
      } else {
        put([&](auto& into) { into.Uint64(magnitude); });
      }
    } else if (magnitude <= std::uint64_t{1} << 31) {
      put([&](auto& into) { into.Int(static_cast<std::int32_t>(0u - static_cast<unsigned>(magnitude))); });
    } else if (magnitude <= std::uint64_t{1} << 63) {
      put([&](auto& into) { into.Int64(static_cast<std::int64_t>(0 - magnitude)); });
    } else {
      return false;
    }
    return true;
  }

  // Any other number, and whatever is no value at all, is read by
  // RapidJSON's reader where it stands, for the same faults; the value is
  // converted here.
  char* longNumber(char* at) {
    rapidjson::StringStream stream(at);
    NumberSpan span;
    numbers_.Parse<rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseNumbersAsStringsFlag>(stream, span);
    if (numbers_.HasParseError()) {
      const bool big = numbers_.GetParseErrorCode() == rapidjson::kParseErrorNumberTooBig;
      return syntax_.set(at, big ? "a number beyond the doubles" : "an invalid value");
    }
    char* const end = at + stream.Tell();
    putLongNumber(at, end);
    return end;
  }

  // The kinds RapidJSON gives: an integer in 64 bits where it fits, any
  // other number the nearest double (beyond the doubles, the infinity or
  // zero of its sign).
  void putLongNumber(const char* first, const char* last) {
    const bool minus = *first == '-';
    const char* const digits = first + (minus ? 1 : 0);
    if (std::find_if(digits, last, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == last) {
      std::uint64_t magnitude = 0;
      if (std::from_chars(digits, last, magnitude).ec == std::errc{} && putInteger(minus, magnitude)) return;
    }
    double value = 0.0;
    if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
      value = decimalOrder(digits, last) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
      if (minus) value = -value;
    }
    putDouble(value);
  }

  void putDouble(double value) {
    if (!skipping_) put([&](auto& into) { into.Double(value); });
  }

  // Whether the member whose name starts at `at` (its opening quote) is
  // kept. A name written with escapes is kept, and read as any other, and
  // so is what is no name (the text's end, any other byte), which the parse
  // then refuses.
  bool kept(const char* at) const {
    if (at >= end_ || *at != '"') return true;
    const char* const start = at + 1;
    const char* close = start;
    while (close < end_ && *close != '"' && *close != '\\') ++close;
    if (close == end_ || *close != '"') return true;
    const std::string_view name(start, static_cast<std::size_t>(close - start));
    return std::ranges::find(keptMembers_, name) != keptMembers_.end();
  }

  char* const text_;
  const char* const end_;
  // Where values go: the document, or the stream's element document while
  // an element is read.
  Document* const out_;
  JsonElementDocument* elementOut_ = nullptr;
  const JsonLimits limits_;
  const std::span<const std::string_view> keptMembers_;
  JsonElementStream* const stream_;
  // The last string read (a name or a value), the current member of the
  // top-level object and whether it is the stream's.
  std::string_view string_;
  std::string_view member_;
  bool atStreamedMember_ = false;
  // The top-level members met before the stream's member; whether that
  // member was met, and whether the array about to open goes to the stream.
  std::vector<JsonNote> notes_;
  bool streamBegun_ = false;
  bool streamNext_ = false;
  JsonLimitFault fault_ = JsonLimitFault::None;
  Fault syntax_;
  std::size_t values_ = 0;
  // Within a member of the top-level object that is not kept.
  bool skipping_ = false;
  std::vector<Open> open_;
  // How many objects and arrays are open (open_'s size), and whether the
  // innermost is streamed: looked at for every value.
  std::size_t level_ = 0;
  bool topStreamed_ = false;
  rapidjson::Reader numbers_;
};

}  // namespace

JsonParseOutcome parseJsonInPlace(char* text, std::size_t size, Document& document, const JsonLimits& limits,
                                  std::span<const std::string_view> keptMembers, JsonSyntaxFault* syntax,
                                  JsonElementStream* stream) {
  Parser parser(text, size, document, limits, keptMembers, stream);
  bool parsed = false;
  auto generate = [&](Document&) { return parsed = parser.parse(); };
  document.Populate(generate);
  if (parsed) return JsonParseOutcome::Parsed;
  if (syntax != nullptr) *syntax = parser.syntaxFault();
  switch (parser.fault()) {
    case JsonLimitFault::TooDeep:
      return JsonParseOutcome::TooDeep;
    case JsonLimitFault::TooManyValues:
      return JsonParseOutcome::TooManyValues;
    case JsonLimitFault::TokenTooLong:
      return JsonParseOutcome::TokenTooLong;
    case JsonLimitFault::WhiteSpaceTooLong:
      return JsonParseOutcome::WhiteSpaceTooLong;
    default:
      return JsonParseOutcome::NotJson;
  }
}

JsonParseOutcome parseJson(std::string_view text, Document& document, const JsonLimits& limits) {
  // The copy is held by the document's own memory, which its strings then
  // point into, as they would into copies of their own.
  auto* copy = static_cast<char*>(document.GetAllocator().Malloc(text.size() + 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return parseJsonInPlace(copy, text.size(), document, limits);
}

JsonLimitFault limitFaultOf(JsonParseOutcome outcome) {
  switch (outcome) {
    case JsonParseOutcome::TooDeep:
      return JsonLimitFault::TooDeep;
    case JsonParseOutcome::TooManyValues:
      return JsonLimitFault::TooManyValues;
    case JsonParseOutcome::TokenTooLong:
      return JsonLimitFault::TokenTooLong;
    case JsonParseOutcome::WhiteSpaceTooLong:
      return JsonLimitFault::WhiteSpaceTooLong;
    default:
      return JsonLimitFault::None;
  }
}

bool parseJsonInPlace(char* text, std::size_t size, Document& document) {
  return parseJsonInPlace(text, size, document, JsonLimits{}) == JsonParseOutcome::Parsed;
}

bool parseJson(std::string_view text, Document& document) {
  return parseJson(text, document, JsonLimits{}) == JsonParseOutcome::Parsed;
}

}  // namespace qor::types
