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
// The project's RapidJSON configuration includes this header into every unit,
// so these definitions are seen before any use of the wrapper or of the
// writer over it.
#pragma once

#include <cstddef>
#include <cstring>
#include <iosfwd>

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

  explicit BasicOStreamWrapper(std::ostream& stream) : stream_(stream) {}
  ~BasicOStreamWrapper() {
    if (used_ != 0) qor::utils::writeJsonBlockNoThrow(stream_, block_, used_);
  }
  BasicOStreamWrapper(const BasicOStreamWrapper&) = delete;
  BasicOStreamWrapper& operator=(const BasicOStreamWrapper&) = delete;

  void Put(char c) {
    if (used_ == kBlockSize) spill();
    block_[used_++] = c;
  }
  // Puts the `size` characters at `data`, as many Put calls would.
  void PutRun(const char* data, std::size_t size) {
    if (size > kBlockSize - used_) {
      spill();
      if (size >= kBlockSize) {
        qor::utils::writeJsonBlock(stream_, data, size);
        return;
      }
    }
    std::memcpy(block_ + used_, data, size);
    used_ += size;
  }
  void Flush() {
    spill();
    qor::utils::flushJsonStream(stream_);
  }

 private:
  static constexpr std::size_t kBlockSize = 16384;

  void spill() {
    const std::size_t size = used_;
    used_ = 0;
    if (size != 0) qor::utils::writeJsonBlock(stream_, block_, size);
  }

  std::ostream& stream_;
  std::size_t used_ = 0;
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
// left, as the writer's generic form answers.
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
  return RAPIDJSON_LIKELY(is.Tell() < length);
}

}  // namespace rapidjson
