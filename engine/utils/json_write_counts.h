// What RapidJSON's writer over a std::ostream (rapidjson_ostream_wrapper.h)
// counts of the JSON text it writes, as it writes it, for a stream that
// asks for the counts (a JsonWriteTally): the figures a read of the text
// holds to its limits, so that whoever writes a text through such a stream
// knows whether a read takes it without reading the text again.
//
// The writer knows each piece of the text as it puts it: an array or object
// opened or closed, the colon after a member's name, a token (a string or a
// member name, a number, a word) with the bytes it reserves for it, the
// white space between values. Of a string it reserves room for the longest
// it may be written as (six bytes for each of its own), so only a string
// whose room is beyond the limit is measured, as written, by where it ends.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <limits>

namespace qor::utils {

struct JsonWriteCounts {
  // The bytes of the text.
  std::size_t bytes = 0;
  // Its arrays and objects, its tokens (member names among them) and its
  // members.
  std::size_t opens = 0;
  std::size_t tokens = 0;
  std::size_t members = 0;
  // The deepest level its arrays and objects reach (the top one at 1).
  std::size_t deepest = 0;
  // Whether it holds white space, and the longest indentation after a line
  // break (white space comes only as a line break and its indentation, or
  // one space or a line break alone).
  bool spaced = false;
  std::size_t longestIndent = 0;
  // A token is longer than the tally's token limit.
  bool tokenBeyond = false;
  // Something of the text came as it is (a raw value), or a string's end
  // could not be measured: the counts do not tell.
  bool untold = false;

  // Every value: each array, object and token, but for member names.
  std::size_t values() const { return opens + tokens - members; }
  // The longest run of white space.
  std::size_t longestSpace() const { return spaced ? 1 + longestIndent : 0; }
};

// A stream that takes the counts of the texts written into it.
class JsonWriteTally {
 public:
  virtual ~JsonWriteTally() = default;
  // A writer begins a text: the longest token the tally allows
  // (tokenBeyond tells of any longer).
  virtual std::size_t beginText() = 0;
  // The writer ends it, with its counts.
  virtual void textCounted(const JsonWriteCounts& counts) noexcept = 0;
};

// The tally `stream` is, if it is one.
JsonWriteTally* jsonWriteTallyOf(std::ostream& stream);

// The token limit of a writer whose stream is no tally: none.
inline constexpr std::size_t kNoJsonTokenLimit = std::numeric_limits<std::size_t>::max();

}  // namespace qor::utils
