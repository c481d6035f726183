// The check of JSON text the engine writes, as it is written, against the
// limits a read of it holds (JsonLimits): its values counted and its levels
// measured as the parse counts and measures them, each string (as written
// between its quotes, member names too), number and word measured, and each
// run of white space. A writer that feeds every piece of its text to one
// knows, when the text ends, whether a read with those limits takes it, and
// if not, which limit the text goes beyond first, where, and by how much.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/types/json_limits.h"

namespace qor::types {

// What of a written text is beyond a limit: the first value (or run of
// white space) that is, and where it stands.
struct WrittenJsonExcess {
  // TooDeep, TooManyValues, TokenTooLong or WhiteSpaceTooLong.
  JsonLimitFault fault = JsonLimitFault::None;
  // The token beyond maxTokenLength: "string", "member name", "number" or
  // "word"; empty for the other faults.
  std::string_view token;
  // Where in the text: the members and elements it is in from the top
  // (`settings["page/title/separator"]`, `designElements[3].block`), empty
  // at the top.
  std::string place;
  // The figure beyond the limit: the token's bytes, the run's bytes, the
  // level the text reaches there, or the values of the whole text.
  std::size_t figure = 0;
};

class WrittenJsonCheck {
 public:
  explicit WrittenJsonCheck(const JsonLimits& limits) : limits_(limits) {}

  // Reads the next piece of the text: JSON as the engine writes it (other
  // text is read without a fault of its own, and without harm).
  void read(std::string_view piece);
  // Ends the text, and gives what of it is beyond a limit, if anything.
  const std::optional<WrittenJsonExcess>& finish();

 private:
  struct Level {
    bool object = false;
    // The member whose name is read, or whose value is, in an object; the
    // element in an array.
    std::size_t index = 0;
    bool atName = false;
    std::string name;
  };
  enum class Within : unsigned char { Between, String, Name, Token };

  void take(char c);
  void between(char c);
  void startValue();
  void open(bool object);
  void endToken();
  void beyond(JsonLimitFault fault, std::string_view token, std::size_t figure);
  std::string place() const;
  std::string_view tokenKind() const { return word_ ? "word" : "number"; }

  JsonLimits limits_;
  // The levels the text is in: the first depth_ of levels_.
  std::vector<Level> levels_;
  std::size_t depth_ = 0;
  Within within_ = Within::Between;
  bool escaped_ = false;
  // The token outside strings is true, false or null.
  bool word_ = false;
  // The bytes of the token (or the string) being read, of the run of white
  // space, and the values so far.
  std::size_t token_ = 0;
  std::size_t space_ = 0;
  std::size_t values_ = 0;
  std::optional<WrittenJsonExcess> excess_;
  // The excess's figure grows until its token or run ends.
  bool growing_ = false;
};

}  // namespace qor::types
