// What JSON text from outside may hold: how deep its arrays and objects
// nest (one at the top of a text is at level 1, each inside another a level
// deeper than it) and how many values it holds (every number, string,
// boolean, null, array and object, the text's own value among them; the
// names of members are none). The readers of documents from outside (scene
// documents, block sets, asset source definitions) refuse a text beyond
// either as they meet it, before memory grows with it, and name the
// setting that holds the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <source_location>
#include <string_view>

#include "engine/result/result.h"

namespace qor::types {

// The settings that hold the limits (0 or less sets none).
inline constexpr std::string_view kJsonNestingSetting = "documents/maxNestingDepth";
inline constexpr std::string_view kJsonValuesSetting = "documents/maxValues";

// The limits of one reading; the largest size sets none.
struct JsonLimits {
  std::size_t maxDepth = std::numeric_limits<std::size_t>::max();
  std::size_t maxValues = std::numeric_limits<std::size_t>::max();
};

// Why a text was refused for what it holds rather than for its syntax.
enum class JsonLimitFault : std::uint8_t {
  None,
  // Its arrays and objects nest deeper than maxDepth.
  TooDeep,
  // It holds more than maxValues values.
  TooManyValues,
  // It is to be a document, which opens an object, and does not open one
  // where its white space ends (or holds more white space before it than
  // kMaxOpeningWhiteSpace).
  NoObject,
};

// The most white space a document may have before its object opens.
inline constexpr std::size_t kMaxOpeningWhiteSpace = std::size_t{64} << 10;

// A text read piece by piece, keeping nothing of it: the levels it reaches
// and a count of its values from below (the commas outside its strings, one
// fewer than the values of any JSON text has at least), so that it refuses
// only texts the parse refuses too, up to its first fault. For a text that
// arrives (out of a decompression) or is copied in pieces, so that one
// beyond the limits is refused before the rest of it takes memory.
class JsonLimitScan {
 public:
  // With `requireObject`, the text must open an object after its white
  // space; a text that begins with `envelope` (when one is given) carries
  // its document in another form, and nothing more of it is checked.
  explicit JsonLimitScan(const JsonLimits& limits, bool requireObject = false, std::string_view envelope = {})
      : limits_(limits), requireObject_(requireObject), envelope_(envelope), opening_(requireObject || !envelope.empty()) {}

  // Reads the next piece of the text; false once the text is beyond a limit
  // (it stops there, and reads nothing more).
  bool read(std::string_view piece);
  JsonLimitFault fault() const { return fault_; }

 private:
  // Reads the start of the text (its white space, what may be the envelope)
  // and gives how many bytes of `piece` that took; the start ends at the
  // first byte of the text proper, which is left to the scan.
  std::size_t readOpening(std::string_view piece);
  bool take(char c);
  bool refuse(JsonLimitFault fault) {
    fault_ = fault;
    return false;
  }

  JsonLimits limits_;
  bool requireObject_;
  std::string_view envelope_;
  // Still at the start: before the first byte that is no white space, or
  // within what may be the envelope.
  bool opening_;
  // Nothing more is checked (the text is in the envelope).
  bool enveloped_ = false;
  // The bytes of the start read, and how many of them matched the envelope.
  std::size_t opened_ = 0;
  std::size_t matched_ = 0;
  std::size_t depth_ = 0;
  std::size_t commas_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  JsonLimitFault fault_ = JsonLimitFault::None;
};

// What JsonLimitScan finds in the whole of `text` (without an object
// required).
JsonLimitFault scanJsonText(std::string_view text, const JsonLimits& limits);

// The refusal of a text for `fault` (not None): the reader's own error
// `reader`, made with the parameters its message takes, with the limit as
// its context (the message reads "[<context>] <the reader's message>"):
// "JSON text nests arrays and objects deeper than the limit of <maxDepth>
// levels set by "documents/maxNestingDepth"", "JSON text holds more than
// the limit of <maxValues> values set by "documents/maxValues"" or "the
// text opens no JSON object within its first 65536 bytes". The error
// carries the caller's location.
Error jsonLimitRefusal(ErrorId reader, JsonLimitFault fault, const JsonLimits& limits, ErrorParameters params = {},
                       std::source_location location = std::source_location::current());

}  // namespace qor::types
