// JSON text read value by value, front to back, for a reader that knows the
// shape of its documents and takes what it needs as it meets it: no tree of
// values is built, and a value it has no use for is passed over.
//
// The reader accepts exactly the texts that parseJsonWithin accepts:
// RFC 8259 without comments, a UTF-8 byte order mark at the very start,
// strings of well-formed UTF-8 whose escapes name whole characters, and
// nothing but white space after the value. It counts every value and level
// against the same limits, and stops once `stop` is set. It says neither
// where nor why a text fails: a reader that meets a failure reads the text
// with parseJsonWithin, which gives the reason.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/types/json_limits.h"

namespace qor::types {

// The double a number of JSON text stands for, as the parse converts it
// (the nearest double; beyond the doubles the
// infinity, below them the zero of its sign).
double decimalValue(std::string_view written);

class JsonTokenReader {
 public:
  // The kind of the next value, by its first byte (Other: no value starts so).
  enum class Next : std::uint8_t { Object, Array, String, Number, True, False, Null, Other };

  JsonTokenReader(std::string_view text, const JsonLimits& limits, const std::atomic<bool>* stop = nullptr);

  // What comes next after white space. A failure gives Other.
  Next peek();
  // Whether the text failed: once it did, every read gives false.
  bool failed() const { return failed_; }

  // Opens the object or the array that comes next, counting it.
  bool openObject();
  bool openArray();
  // Whether another member of the innermost object follows: its name is
  // appended to `name`, and its value comes next. False at the object's end,
  // which is closed, and on a failure.
  bool nextMember(std::string& name);
  // Whether another element of the innermost array follows; false at its
  // end, which is closed, and on a failure.
  bool nextElement();

  // The string that comes next, its escapes undone, appended to `text`.
  bool readString(std::string& text);
  // The number that comes next, as written, and whether it is written as an
  // integer (without a fraction or an exponent).
  bool readNumber(std::string_view& written, bool& integer);
  // The true, false or null that comes next.
  bool readLiteral();
  // Any value that comes next, read and counted, nothing of it kept.
  bool skipValue();
  // Whether nothing but white space is left.
  bool atEnd();

  // Where the reader is, with what it has counted, to read again from there
  // (at the same level of nesting or above it).
  struct Mark {
    std::size_t offset;
    std::size_t values;
    std::size_t levels;
  };
  Mark mark() const { return {static_cast<std::size_t>(at_ - begin_), values_, open_.size()}; }
  void rewind(const Mark& mark);
  // The text from a mark to where the reader is.
  std::string_view since(const Mark& mark) const {
    return {begin_ + mark.offset, static_cast<std::size_t>(at_ - begin_ - mark.offset)};
  }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }
  void skipWhiteSpace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }
  bool count();
  bool open(bool object);
  bool close();
  // After a value or a member name: the separator that must come.
  bool expect(char separator);
  template <bool kKeep>
  bool member(std::string* name);
  template <bool kKeep>
  bool scanString(std::string* text);
  bool scanEscape(std::string* text);
  bool scanMultibyte();
  bool scanNumber(std::string_view& written, bool& integer);

  const char* const begin_;
  const char* at_;
  const char* const end_;
  const JsonLimits limits_;
  const std::atomic<bool>* const stop_;
  std::size_t values_ = 0;
  // The open arrays and objects, innermost last: whether each is an object,
  // and whether its first element or member is still to come.
  struct Level {
    bool object;
    bool first;
  };
  std::vector<Level> open_;
  bool failed_ = false;
};

}  // namespace qor::types
