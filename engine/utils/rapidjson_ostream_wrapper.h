// RapidJSON's write stream over a std::ostream, the one cereal's JSON output
// archive writes through. RapidJSON's own puts one character at a time into
// the stream, and each std::ostream::put pays for a sentry; this one gathers
// the characters in a block of its own and hands the stream whole blocks.
//
// The stream receives the same bytes in the same order. Invariant: the bytes
// put so far are the stream's bytes followed by block_[0, used_); Flush()
// (which the writer calls when the root value closes) and the destructor
// leave the block empty.
//
// The writer over this stream copies each run of a string that needs no
// escaping as a whole (PutRun) instead of character by character: every
// key and text of a document is such a run, and a character put alone pays
// for reloading the block's fill level after each store.
//
// The wrapper also counts the text as the writer puts it (json_write_counts.h)
// and hands the counts to a stream that is a JsonWriteTally when it ends:
// the writer puts the marks of the text's structure and its white space
// through Put, each with a constant the compiler folds the counting of, and
// every other byte through PutUnsafe, PutRun and PutN, which count nothing
// but indentation; it reserves room once for each token (PutReserve).
//
// The project's RapidJSON configuration includes this header into every unit,
// so these definitions are seen before any use of the wrapper or of the
// writer over it.
#pragma once

#include <cstddef>
#include <cstring>
#include <iosfwd>

#include <rapidjson/rapidjson.h>

#include "engine/utils/json_write_counts.h"

namespace qor::utils {

// Writes `size` bytes at `data` to `stream`.
void writeJsonBlock(std::ostream& stream, const char* data, std::size_t size);
// The same, never throwing (for the wrapper's destructor); a stream that
// fails keeps its error state.
void writeJsonBlockNoThrow(std::ostream& stream, const char* data, std::size_t size) noexcept;
void flushJsonStream(std::ostream& stream);

}  // namespace qor::utils

namespace rapidjson {

template <typename StreamType>
class BasicOStreamWrapper;

template <>
class BasicOStreamWrapper<std::ostream> {
 public:
  using Ch = char;

  explicit BasicOStreamWrapper(std::ostream& stream) : stream_(stream), tally_(qor::utils::jsonWriteTallyOf(stream)) {
    if (tally_ != nullptr) tokenLimit_ = tally_->beginText();
  }
  ~BasicOStreamWrapper() {
    if (used_ != 0) qor::utils::writeJsonBlockNoThrow(stream_, block_, used_);
    if (tally_ == nullptr) return;
    counts_.bytes = written_ + used_;
    if (tokenAt_ != kNoToken) counts_.tokenBeyond = true;
    tally_->textCounted(counts_);
  }
  BasicOStreamWrapper(const BasicOStreamWrapper&) = delete;
  BasicOStreamWrapper& operator=(const BasicOStreamWrapper&) = delete;

  // A mark of the text's structure, or white space between its values.
  void Put(char c) {
    PutByte(c);
    if (c == '{' || c == '[') {
      ++counts_.opens;
      if (++depth_ > counts_.deepest) counts_.deepest = depth_;
    } else if (c == '}' || c == ']') {
      if (depth_ != 0) --depth_;
    } else if (c == ':') {
      ++counts_.members;
    } else if (c == '\n' || c == ' ' || c == '\t' || c == '\r') {
      counts_.spaced = true;
    }
  }
  // Any other byte.
  void PutByte(char c) {
    if (used_ == kBlockSize) spill();
    block_[used_++] = c;
  }
  // Puts the `size` characters at `data`, as many PutByte calls would.
  void PutRun(const char* data, std::size_t size) {
    if (size > kBlockSize - used_) {
      spill();
      if (size >= kBlockSize) {
        written_ += size;
        qor::utils::writeJsonBlock(stream_, data, size);
        return;
      }
    }
    std::memcpy(block_ + used_, data, size);
    used_ += size;
  }
  // The indentation after a line break.
  void PutIndent(char c, std::size_t count) {
    if (count > counts_.longestIndent) counts_.longestIndent = count;
    for (std::size_t i = 0; i < count; ++i) PutByte(c);
  }
  // A text put as it is, uncounted.
  void PutRaw(const char* data, std::size_t size) {
    counts_.untold = true;
    PutRun(data, size);
  }
  // A token begins, for which the writer reserves `room` bytes: a number's
  // or a word's own, or the longest a string of `length` bytes may be
  // written as, 2 + 6 * length (its quotes and six for each byte).
  void Reserve(std::size_t room) {
    ++counts_.tokens;
    if (room > tokenLimit_) [[unlikely]]
      tokenMayPass();
  }
  // The bytes of a string of `length` bytes are put; its closing quote is
  // next.
  void StringEnds(std::size_t length) {
    if (2 + 6 * length > tokenLimit_) [[unlikely]]
      stringMayPass(length);
  }
  void Flush() {
    spill();
    qor::utils::flushJsonStream(stream_);
  }

 private:
  static constexpr std::size_t kBlockSize = 16384;
  static constexpr std::size_t kNoToken = static_cast<std::size_t>(-1);

  void spill() {
    const std::size_t size = used_;
    used_ = 0;
    written_ += size;
    if (size != 0) qor::utils::writeJsonBlock(stream_, block_, size);
  }
  // A token whose room is beyond the limit begins: a number or a word
  // beyond it, or a string that may be; the one before it, whose room was
  // beyond the limit too and which no string's end measured, was a number
  // or a word beyond it.
  void tokenMayPass() {
    if (tokenAt_ != kNoToken) counts_.tokenBeyond = true;
    tokenAt_ = written_ + used_;
  }
  // A string that may be beyond the limit ends: measured from its opening
  // quote, when its room (as the writer reckons it, in 32 bits) was beyond
  // the limit too.
  void stringMayPass(std::size_t length) {
    const auto room = static_cast<std::size_t>(2u + static_cast<SizeType>(length) * 6u);
    if (room <= tokenLimit_ || tokenAt_ == kNoToken) {
      counts_.untold = true;
      return;
    }
    if (written_ + used_ - tokenAt_ - 1 > tokenLimit_) counts_.tokenBeyond = true;
    tokenAt_ = kNoToken;
  }

  std::ostream& stream_;
  qor::utils::JsonWriteTally* tally_;
  std::size_t tokenLimit_ = qor::utils::kNoJsonTokenLimit;
  std::size_t used_ = 0;
  // The bytes handed to the stream.
  std::size_t written_ = 0;
  qor::utils::JsonWriteCounts counts_;
  std::size_t depth_ = 0;
  // Where the token whose room is beyond the limit begins, until it is
  // measured.
  std::size_t tokenAt_ = kNoToken;
  char block_[kBlockSize];
};

}  // namespace rapidjson

#include <rapidjson/writer.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rapidjson {

namespace internal {

// The length of a C string by the C library's strlen, which reads a word or
// more at a time, instead of character by character: the JSON writers take
// every key of a document as a C string.
template <>
inline SizeType StrLen(const char* s) {
  return static_cast<SizeType>(std::strlen(s));
}

}  // namespace internal

// Puts the longest run from the string stream's position on that needs no
// escaping (no control character, quotation mark or backslash; other bytes,
// UTF-8 sequences among them, are copied as they are) as a whole, and
// leaves the stream at the first character after it. Whether characters are
// left, as the writer's generic form answers; where none are, the string's
// bytes are all put, which the wrapper is told.
template <>
inline bool Writer<BasicOStreamWrapper<std::ostream>>::ScanWriteUnescapedString(StringStream& is, size_t length) {
  const char* const end = is.head_ + length;
  const char* const from = is.src_;
  const char* p = from;
#ifdef __SSE2__
  // Sixteen characters at a time while sixteen are left: a byte is to be
  // escaped when it is a quotation mark, a backslash or below 0x20.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i escaped =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                     _mm_cmpeq_epi8(_mm_max_epu8(bytes, control), control));
    const int mask = _mm_movemask_epi8(escaped);
    if (mask != 0) {
      p += __builtin_ctz(static_cast<unsigned>(mask));
      if (p != from) os_->PutRun(from, static_cast<size_t>(p - from));
      is.src_ = p;
      return true;
    }
    p += 16;
  }
#endif
  while (p != end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == '"' || c == '\\') break;
    ++p;
  }
  if (p != from) os_->PutRun(from, static_cast<size_t>(p - from));
  is.src_ = p;
  if (RAPIDJSON_LIKELY(is.Tell() < length)) return true;
  os_->StringEnds(length);
  return false;
}

// A raw value is put as it is, and leaves the counts untold.
template <>
inline bool Writer<BasicOStreamWrapper<std::ostream>>::WriteRawValue(const Ch* json, size_t length) {
  os_->PutRaw(json, length);
  return true;
}

// Every token's room, counted; the bytes of tokens, uncounted; indentation.
template <>
inline void PutReserve(BasicOStreamWrapper<std::ostream>& stream, size_t count) {
  stream.Reserve(count);
}

template <>
inline void PutUnsafe(BasicOStreamWrapper<std::ostream>& stream, char c) {
  stream.PutByte(c);
}

template <>
inline void PutN(BasicOStreamWrapper<std::ostream>& stream, char c, size_t n) {
  stream.PutIndent(c, n);
}

}  // namespace rapidjson

#include <rapidjson/prettywriter.h>

// In the instrumented build the writers over this stream are compiled once,
// in rapidjson_ostream_wrapper.cpp, one of the optimised sources of its
// library (its KERNELS): every document and every history step is written
// through them, byte by byte, and at -O0 each of those bytes went through
// several calls, each with its checked stack. The units that write call that
// copy instead of making their own (GCC makes none of a member of a class
// declared extern here, inline or not, where it does not inline).
#ifdef QOR_RAPIDJSON_ADDRESS_SANITIZER
namespace rapidjson {
extern template class Writer<BasicOStreamWrapper<std::ostream>>;
extern template class PrettyWriter<BasicOStreamWrapper<std::ostream>>;
}  // namespace rapidjson
#endif
