// How deep JSON text from outside may nest its arrays and objects. One at
// the top of a text is at level 1, each inside another a level deeper than
// it. The readers of documents from outside (scene documents, block sets,
// asset source definitions) refuse a deeper text as they meet the first
// level beyond the limit, before memory grows with the depth, and name the
// setting that holds the limit.
#pragma once

#include <cstddef>
#include <source_location>
#include <string_view>

#include "engine/result/result.h"

namespace qor::types {

// The setting that holds the limit (0 or less sets none).
inline constexpr std::string_view kJsonNestingSetting = "documents/maxNestingDepth";

// The levels of a text read piece by piece, counted outside its strings
// and keeping nothing of the text: the depth a parse reaches in a JSON
// text, or in another up to its first fault. For a text that arrives (out
// of a decompression) or is copied in pieces, so that one too deep is
// refused before the rest of it takes memory.
class JsonNestingScan {
 public:
  explicit JsonNestingScan(std::size_t maxDepth) : maxDepth_(maxDepth) {}

  // Reads the next piece of the text; false once the text has gone deeper
  // than the limit (it stops there, and reads nothing more).
  bool read(std::string_view piece);
  bool tooDeep() const { return tooDeep_; }

 private:
  bool take(char c);

  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  bool tooDeep_ = false;
};

// Whether `text` nests arrays and objects deeper than `maxDepth` levels
// (JsonNestingScan over the whole text).
bool jsonNestsDeeperThan(std::string_view text, std::size_t maxDepth);

// The refusal of a text that nests deeper than `maxDepth`: the reader's own
// error `reader`, with "JSON text nests arrays and objects deeper than the
// limit of <maxDepth> levels set by "documents/maxNestingDepth"" as its
// context (the message reads "[<context>] <the reader's message>"), made
// with the parameters its message takes. The error carries the caller's
// location.
Error jsonNestingRefusal(ErrorId reader, std::size_t maxDepth, ErrorParameters params = {},
                         std::source_location location = std::source_location::current());

}  // namespace qor::types
