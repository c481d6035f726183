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
// The project's RapidJSON configuration includes this header into every unit,
// so the specialisation is seen before any use of the wrapper.
#pragma once

#include <cstddef>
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
