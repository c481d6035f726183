// What JSON text from outside may hold: how deep its arrays and objects
// nest (one at the top of a text is at level 1, each inside another a level
// deeper than it) and how many values it holds (every number, string,
// boolean, null, array and object, the text's own value among them; the
// names of members are none). The readers of documents from outside (scene
// documents, block sets, asset source definitions) refuse a text beyond
// either as they meet it, before memory grows with it, and name the
// setting that holds the limit. Their scan of the text (JsonLimitScan)
// also bounds its shape: the bytes of one token (a string as written
// between its quotes, a number, a word) and of one run of white space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <source_location>
#include <span>
#include <string_view>

#include "engine/result/result.h"

namespace qor::types {

// The settings that hold the limits (0 or less sets none).
inline constexpr std::string_view kJsonNestingSetting = "documents/maxNestingDepth";
inline constexpr std::string_view kJsonValuesSetting = "documents/maxValues";
inline constexpr std::string_view kJsonTokenSetting = "documents/maxTokenLength";
inline constexpr std::string_view kJsonWhiteSpaceSetting = "documents/maxWhiteSpace";

// The limits of one reading; the largest size sets none.
struct JsonLimits {
  std::size_t maxDepth = std::numeric_limits<std::size_t>::max();
  std::size_t maxValues = std::numeric_limits<std::size_t>::max();
  std::size_t maxTokenLength = std::numeric_limits<std::size_t>::max();
  std::size_t maxWhiteSpace = std::numeric_limits<std::size_t>::max();
  // maxValues was grown with the blocks a document may make
  // ("documents/maxBlocks"): the refusals name both settings.
  bool valuesGrownWithBlocks = false;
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
  // A string (as written between its quotes), a number or a word of it is
  // longer than maxTokenLength bytes.
  TokenTooLong,
  // It holds more than maxWhiteSpace bytes of white space in one place.
  WhiteSpaceTooLong,
};

// The most white space a document may have before its object opens.
inline constexpr std::size_t kMaxOpeningWhiteSpace = std::size_t{64} << 10;

// A text read piece by piece, keeping nothing of it: the levels it reaches
// and a count of its values from below (the commas outside its strings, one
// fewer than the values of any JSON text has at least), so that it refuses
// only texts the parse refuses too, up to its first fault; and the bytes of
// each of its tokens and runs of white space (which the parse bounds as
// well, once the text is held whole). For a text that arrives (out of a decompression) or is copied in
// pieces, so that one beyond the limits is refused before the rest of it
// takes memory: a token or a run of white space is refused at the end of
// the piece that takes it beyond its limit, whether or not it ends there.
class JsonLimitScan {
 public:
  // With `requireObject`, the text must open an object after its white
  // space. A text that begins with `envelope` (when one is given) carries
  // its text in Base64 after it: that text is decoded as it arrives and
  // scanned as any other (an object required of it as of the text), up to
  // the first byte outside Base64's alphabet or "=", where decoding ends;
  // what follows counts as white space.
  explicit JsonLimitScan(const JsonLimits& limits, bool requireObject = false, std::string_view envelope = {})
      : limits_(limits), requireObject_(requireObject), envelope_(envelope), opening_(requireObject || !envelope.empty()) {}

  // Reads the next piece of the text; false once the text is beyond a limit
  // (it stops there, and reads nothing more).
  bool read(std::string_view piece);
  JsonLimitFault fault() const { return fault_; }
  // The most values the text read so far may hold: one for each comma and
  // for each array or object opened (each ends a value, or holds none),
  // and one for the text's own.
  std::size_t valuesAtMost() const { return commas_ + opens_ + 1; }
  // How whole blocks of 64 bytes are read: with the widest instructions the
  // processor has (64 bytes at once where it can), 32 bytes at once, or a
  // byte that may matter at a time. Each finds what the others find.
  enum class Blocks : std::uint8_t { Widest, Narrow, Bytes };
  void readBlocks(Blocks blocks) { blocks_ = blocks; }

 private:
  // Reads the start of the text (its white space, what may be the envelope)
  // and gives how many bytes of `piece` that took; the start ends at the
  // first byte of the text proper, which is left to the scan.
  std::size_t readOpening(std::string_view piece);
  // The text proper (or the envelope's), from its start or the opening's
  // end.
  bool readText(std::string_view piece);
  // The Base64 of the envelope's text.
  bool readEnvelope(std::string_view piece);
  // The bytes of the text proper, after any opening.
  bool scanText(std::string_view piece);
  // The `blocks` blocks of 64 bytes at `at` (at `place` in the text proper)
  // read a block at a time, each at once, up to the first where a limit
  // may be reached or a backslash is among its bytes: the bytes read.
  std::size_t blocksWithin(const char* at, std::size_t blocks, std::size_t place);
  // The bytes [from, to), at `place` in the text proper, read one that may
  // matter at a time.
  bool scanRange(const char* from, const char* to, std::size_t place);
  bool take(char c, std::size_t at);
  // The bytes [from, to) outside strings between two bytes take() reads:
  // white space, colons, numbers and words.
  bool between(const char* from, const char* to);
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
  // The text is in the envelope (and decoding ended at its last byte).
  bool enveloped_ = false;
  bool envelopeEnded_ = false;
  // The Base64 characters of the group being decoded, and how many.
  std::uint32_t group_ = 0;
  int grouped_ = 0;
  // The bytes of the start read, and how many of them matched the envelope.
  std::size_t opened_ = 0;
  std::size_t matched_ = 0;
  std::size_t depth_ = 0;
  std::size_t commas_ = 0;
  std::size_t opens_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  // The bytes of the text proper before the piece being read; where the
  // string being read opened; the white space and the token outside
  // strings that the last bytes read belong to.
  std::size_t offset_ = 0;
  std::size_t stringStart_ = 0;
  std::size_t spaceRun_ = 0;
  std::size_t tokenRun_ = 0;
  JsonLimitFault fault_ = JsonLimitFault::None;
  Blocks blocks_ = Blocks::Widest;
};

// The bytes `text` takes between its quotes as the engine writes it into a
// document: a quotation mark, a backslash and the control characters with a
// short escape (backspace, form feed, line feed, carriage return, tab) two,
// the other control characters six ("\u0001"), every other byte one. It is
// what a read of the document holds to maxTokenLength.
std::size_t jsonStringLength(std::string_view text);

// The length of the string `pieces` make one after another, as written
// into a document (jsonStringLength), where it is above maxTokenLength;
// nothing where it keeps to it. Looks at the bytes only where their number
// alone does not tell (a string of at most a sixth of the limit always
// keeps to it).
std::optional<std::size_t> writtenLengthAbove(std::span<const std::string_view> pieces, const JsonLimits& limits);

// Whether `text`, written into a document, keeps to maxTokenLength.
bool keepsToTokenLength(std::string_view text, const JsonLimits& limits);

// What JsonLimitScan finds in the whole of `text` (without an object
// required), of the text an `envelope` carries when it begins with one.
JsonLimitFault scanJsonText(std::string_view text, const JsonLimits& limits, std::string_view envelope = {});

// The refusal of a text for `fault` (not None): the reader's own error
// `reader`, made with the parameters its message takes, with the limit as
// its context (the message reads "[<context>] <the reader's message>"):
// "JSON text nests arrays and objects deeper than the limit of <maxDepth>
// levels set by "documents/maxNestingDepth"", "JSON text holds more than
// the limit of <maxValues> values set by "documents/maxValues"", "the
// text opens no JSON object within its first 65536 bytes", "JSON text
// holds a string, number or word longer than the limit of <maxTokenLength>
// bytes set by "documents/maxTokenLength"" or "JSON text holds more white
// space in one place than the limit of <maxWhiteSpace> bytes set by
// "documents/maxWhiteSpace"". The error carries the caller's location.
Error jsonLimitRefusal(ErrorId reader, JsonLimitFault fault, const JsonLimits& limits, ErrorParameters params = {},
                       std::source_location location = std::source_location::current());

}  // namespace qor::types
