// Parsing JSON text from outside: scene documents (in place), block sets,
// single elements and Lottie animations.
//
// The text is read once, front to back, and the document is built from it
// through the document's own handler, as RapidJSON's in-place parse with
// full-precision numbers builds it: the same texts are accepted, and the
// tree is the same, down to the kind of each number (an integer that fits
// 32 bits, 64 bits or neither) and every bit of every double RapidJSON
// converts right. The objects and arrays the parse is in are kept on the
// heap, so that any nesting is parsed without taking more of the call
// stack; a parse given limits refuses the first array, object or value
// beyond them as it meets it, before anything of it is kept. In place, the document's strings stay in the text, which is
// changed where they stand (their escapes resolved, a NUL after each) and
// must outlive the document.
//
// Strings are scanned 16 bytes at a time from wherever they start.
// Integers and short decimals (15 digits at most, no exponent) are
// converted on the spot, which gives the double RapidJSON's exact path
// gives; longer decimals with no exponent go to their nearest double. Every
// other number is checked by RapidJSON's own number reader where it stands,
// so that the same numbers are refused, and converted to the nearest double
// here.
//
// Where RapidJSON went wrong, this parse does not:
// - its conversion gave zeros written with many digits after the point or
//   an exponent beyond 22 ("0e-300", "0e308") as numbers that are not zero,
//   misrounded some numbers of many digits, and read outside its tables
//   for numbers with many zeros after the point and an exponent, which
//   crashed the process;
// - its 16-byte string scan let the control bytes 0x1A to 0x1F through
//   where a scan fell aligned; a control byte is refused wherever it is;
// - its parse of a text of known length ended at a NUL, taking what came
//   before as the whole text.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include <rapidjson/document.h>

#include "engine/types/json_kept_stack.h"
#include "engine/types/json_limits.h"

namespace qor::types {

// Parses `text`, `size` bytes followed by a NUL, in place into `document`,
// which it replaces; false, with the document as it was, when the text is
// no JSON text (a NUL among the `size` bytes makes it none).
bool parseJsonInPlace(char* text, std::size_t size, rapidjson::Document& document);

// The same on a copy of `text` that the document's own memory holds, so
// that its strings live as long as it does.
bool parseJson(std::string_view text, rapidjson::Document& document);

// What a parse within limits found.
enum class JsonParseOutcome { Parsed, NotJson, TooDeep, TooManyValues, TokenTooLong, WhiteSpaceTooLong };

// The same two parses within `limits` (json_limits.h): a text whose arrays
// and objects nest deeper than maxDepth levels is TooDeep, one that holds
// more than maxValues values TooManyValues, each refused where the parse
// meets the first level or value beyond its limit, the document as it was;
// one with a string (as written between its quotes), number or word longer
// than maxTokenLength bytes is TokenTooLong, and one with a run of white
// space longer than maxWhiteSpace WhiteSpaceTooLong, each refused where the
// token or the run ends. Of a JSON text, the parse refuses what
// JsonLimitScan refuses, for the same fault, and nothing else. A fault met
// before a limit is reached makes the text NotJson. With
// `keptMembers`, the members of the text's top-level object that it does
// not name are read as any others are (their syntax, levels and values
// count) and left out of the document, nothing of them built. A text that
// is NotJson gives where and why in `syntax`, when given.
// Where and why a text is no JSON: the byte at which the parse met its
// first fault, and the fault in words ("a high surrogate escape (\uD800 to
// \uDBFF) without the low surrogate that must follow it").
struct JsonSyntaxFault {
  std::size_t offset = 0;
  std::string_view what;
};

// A member of a text's top-level object: its name, and its text where its
// value is a string.
struct JsonNote {
  std::string_view name;
  std::optional<std::string_view> text;
};

// The elements of the array of one member of a text's top-level object,
// handed out one at a time as the parse meets them, so that the array is
// never held whole: each element is parsed into the stream's document (its
// values and levels counted and limited as any others), handed on, and
// replaced by the next; the array stays in the parsed document, empty. A
// stream takes only the member's first occurrence, and only where its value
// is an array.
class JsonElementStream {
 public:
  virtual ~JsonElementStream() = default;
  // The name of the member whose array may be streamed.
  virtual std::string_view member() const = 0;
  // Told as that array opens, with the members of the top-level object met
  // before it, in their order: whether its elements go to the stream (else
  // the array is built into the document as any other).
  virtual bool begin(std::span<const JsonNote> before) = 0;
  // The document the next element is parsed into.
  virtual JsonElementDocument& elementDocument() = 0;
  // Told with each element once it is parsed: the root of `element`, whose
  // strings lie in the text.
  virtual void element(JsonElementDocument& element) = 0;
};

JsonParseOutcome parseJsonInPlace(char* text, std::size_t size, rapidjson::Document& document,
                                  const JsonLimits& limits, std::span<const std::string_view> keptMembers = {},
                                  JsonSyntaxFault* syntax = nullptr, JsonElementStream* stream = nullptr);
JsonParseOutcome parseJson(std::string_view text, rapidjson::Document& document, const JsonLimits& limits);

// The fault of a refused outcome (None for Parsed and NotJson).
JsonLimitFault limitFaultOf(JsonParseOutcome outcome);

}  // namespace qor::types
