/*
 * Packs bytes written through a std::streambuf into one zstd frame held in a growing vector. Small
 * writes gather in input_, and drain() hands them to pack(), which runs the compressor; a write
 * too large for the room left drains first and then goes to pack() from the caller's memory, which
 * keeps the bytes in order. finish() drains, ends the frame and moves the result out.
 */
#include "engine/compression/compressing_stream.h"

#include <zstd.h>

#include <algorithm>
#include <new>
#include <string>

namespace qor::compression {

void CompressingStream::ContextDeleter::operator()(ZSTD_CCtx_s* context) const { ZSTD_freeCCtx(context); }

CompressingStream::CompressingStream(int zstdLevel) : context_(ZSTD_createCCtx()) {
  if (!context_) throw std::bad_alloc();
  // A refused level does not throw: it sets failed_, so pack() declines and finish() returns the
  // error.
  failed_ = ZSTD_isError(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_compressionLevel, zstdLevel)) != 0;
  input_.resize(ZSTD_CStreamInSize());
  setp(input_.data(), input_.data() + input_.size());
}

CompressingStream::~CompressingStream() = default;

bool CompressingStream::pack(const char* data, std::size_t size, bool end) {
  if (failed_ || finished_) return false;
  taken_ += size;
  ZSTD_inBuffer in{data, size, 0};
  for (;;) {
    // Room for at least one block more than zstd hands out at a time.
    const std::size_t room = ZSTD_CStreamOutSize();
    if (output_.size() - produced_ < room) output_.resize(std::max(output_.size() * 2, produced_ + room));
    // The position starts at produced_, so zstd appends behind the bytes it wrote earlier.
    ZSTD_outBuffer out{output_.data(), output_.size(), produced_};
    const std::size_t left = ZSTD_compressStream2(context_.get(), &out, &in, end ? ZSTD_e_end : ZSTD_e_continue);
    produced_ = out.pos;
    if (ZSTD_isError(left)) {
      failed_ = true;
      return false;
    }
    // Ending needs 0 bytes left to flush; otherwise consumed input is enough, as zstd may hold
    // output back until a later call.
    if (end ? left == 0 : in.pos == in.size) return true;
  }
}

bool CompressingStream::drain() {
  const std::size_t size = std::size_t(pptr() - pbase());
  setp(input_.data(), input_.data() + input_.size());
  return size == 0 || pack(input_.data(), size, false);
}

std::streamsize CompressingStream::xsputn(const char* data, std::streamsize size) {
  const std::size_t count = std::size_t(size);
  // Small writes gather in the put area; large ones go in directly.
  if (count <= std::size_t(epptr() - pptr())) {
    std::copy(data, data + count, pptr());
    pbump(int(count));
    return size;
  }
  if (!drain() || !pack(data, count, false)) return 0;
  return size;
}

CompressingStream::int_type CompressingStream::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int CompressingStream::sync() { return drain() ? 0 : -1; }

Result<std::vector<std::uint8_t>> CompressingStream::finish() {
  if (!drain() || !pack(nullptr, 0, true)) {
    finished_ = true;
    return makeError(ErrorId::UTILS_ZSTD_COMPRESS_FAILED, {{"reason", std::string("the stream could not be packed")}});
  }
  // Set only after the closing pack(), which would refuse to run on a finished stream.
  finished_ = true;
  setp(nullptr, nullptr);
  output_.resize(produced_);
  output_.shrink_to_fit();
  return std::move(output_);
}

}  // namespace qor::compression
