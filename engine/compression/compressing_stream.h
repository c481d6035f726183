// A stream buffer that packs what is written through it into one Zstandard
// frame as it arrives, so that a large document is never held whole
// before it is compressed: the writer's blocks go straight into the frame,
// and only the compressed bytes grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <vector>

#include "engine/result/result.h"

struct ZSTD_CCtx_s;

namespace qor::compression {

class CompressingStream : public std::streambuf {
 public:
  // `zstdLevel` is Zstandard's own level.
  explicit CompressingStream(int zstdLevel);
  ~CompressingStream() override;
  CompressingStream(const CompressingStream&) = delete;
  CompressingStream& operator=(const CompressingStream&) = delete;

  // Ends the frame and hands over its bytes; an error when packing failed
  // at any point. The stream takes nothing more afterwards.
  Result<std::vector<std::uint8_t>> finish();
  // The bytes packed so far.
  std::size_t taken() const { return taken_; }

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Packs [pbase(), pptr()) and makes the put area empty again.
  bool drain();
  // Packs `size` bytes at `data`, or ends the frame when `end`.
  bool pack(const char* data, std::size_t size, bool end);

  struct ContextDeleter {
    void operator()(ZSTD_CCtx_s* context) const;
  };
  std::unique_ptr<ZSTD_CCtx_s, ContextDeleter> context_;
  std::vector<char> input_;
  std::vector<std::uint8_t> output_;
  std::size_t produced_ = 0;
  std::size_t taken_ = 0;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace qor::compression
