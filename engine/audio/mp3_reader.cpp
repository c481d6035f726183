// MP3 frames decoded by libmpg123 from the file's bytes in memory, as 32-bit
// floats; the length comes from a scan of the whole stream.
#include <mpg123.h>

#include <algorithm>
#include <mutex>

#include "engine/audio/pcm_file_decoder.h"
#include "engine/media/id3_tag.h"

namespace qor::audio {

namespace {

// The handle that both callbacks below receive. They keep position between 0 and data.size: a read
// stops at the end and a seek outside is refused.
struct MemoryStream {
  types::Data data;
  std::int64_t position = 0;
};

// Gives what is left when less than asked remains: with 1000 bytes and position 900, a request for
// 256 yields 100 and the next yields 0, which libmpg123 takes as the end of the stream.
mpg123_ssize_t readMemory(void* handle, void* out, std::size_t bytes) {
  auto* stream = static_cast<MemoryStream*>(handle);
  const std::int64_t left = std::int64_t(stream->data.size) - stream->position;
  const std::size_t count = std::size_t(std::max<std::int64_t>(0, std::min<std::int64_t>(left, std::int64_t(bytes))));
  if (count > 0) std::memcpy(out, stream->data.bytes.get() + stream->position, count);
  stream->position += std::int64_t(count);
  return mpg123_ssize_t(count);
}

// SEEK_SET leaves the base at 0. A target equal to the size is valid, as the end of the stream; a
// refused one leaves position as it was.
off_t seekMemory(void* handle, off_t offset, int whence) {
  auto* stream = static_cast<MemoryStream*>(handle);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = stream->position;
  if (whence == SEEK_END) base = std::int64_t(stream->data.size);
  const std::int64_t target = base + std::int64_t(offset);
  if (target < 0 || target > std::int64_t(stream->data.size)) return -1;
  stream->position = target;
  return off_t(target);
}

// Owns the decoder handle and the stream it reads from. The handle has only a plain pointer to the
// stream, so it is closed and deleted in the destructor's body, before the members are destroyed.
class Mp3Reader final : public NativePcmReader {
 public:
  Mp3Reader(mpg123_handle* handle, std::unique_ptr<MemoryStream> stream, long rate, int channels, std::uint64_t length)
      : handle_(handle), stream_(std::move(stream)), rate_(std::uint32_t(rate)), channels_(std::uint32_t(channels)),
        length_(length) {}
  ~Mp3Reader() override {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }
  std::uint32_t sampleRate() const override { return rate_; }
  std::uint32_t channels() const override { return channels_; }
  std::uint64_t length() const override { return length_; }
  bool seek(std::uint64_t frame) override { return mpg123_seek(handle_, off_t(frame), SEEK_SET) >= 0; }
  std::size_t read(float* out, std::size_t frames) override {
    std::size_t total = 0;
    const std::size_t frameBytes = sizeof(float) * channels_;
    while (total < frames) {
      std::size_t done = 0;
      const int status = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out + total * channels_),
                                     (frames - total) * frameBytes, &done);
      // Counted before the status is looked at, because a call that ends the loop may still have
      // delivered bytes.
      total += done / frameBytes;
      // A notice about the format, not an end, so the loop asks again.
      if (status == MPG123_NEW_FORMAT) continue;
      if (status != MPG123_OK || done == 0) break;
    }
    return total;
  }

 private:
  mpg123_handle* handle_;
  std::unique_ptr<MemoryStream> stream_;
  std::uint32_t rate_;
  std::uint32_t channels_;
  std::uint64_t length_;
};

Error openFailed(int code) { return Error(ErrorId::AUDIO_DECODER_INIT_FAILED, {{"resultCode", std::int64_t(code)}}); }

}  // namespace

Result<std::unique_ptr<NativePcmReader>> openMp3Reader(types::Data data) {
  if (auto refused = media::checkId3Tag(data)) return std::move(*refused);
  static std::once_flag initialised;
  std::call_once(initialised, [] { mpg123_init(); });
  int code = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &code);
  if (handle == nullptr) return openFailed(code);
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_SKIP_ID3V2, 0.0);
  mpg123_format_none(handle);
  const long* rates = nullptr;
  std::size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (std::size_t i = 0; i < rateCount; ++i) {
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }
  // On the heap, so that the address given to the handle stays the same when ownership moves to
  // the reader.
  auto stream = std::make_unique<MemoryStream>(MemoryStream{std::move(data), 0});
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if ((code = mpg123_replace_reader_handle(handle, readMemory, seekMemory, nullptr)) != MPG123_OK ||
      (code = mpg123_open_handle(handle, stream.get())) != MPG123_OK ||
      (code = mpg123_getformat(handle, &rate, &channels, &encoding)) != MPG123_OK || rate <= 0 || channels <= 0) {
    mpg123_delete(handle);
    return openFailed(code == MPG123_OK ? MPG123_ERR : code);
  }
  // From here only the format found at the start is allowed, so that later frames cannot come out
  // with another rate or channel count than the reader reports.
  mpg123_format_none(handle);
  mpg123_format(handle, rate, channels, MPG123_ENC_FLOAT_32);
  mpg123_scan(handle);
  const off_t length = mpg123_length(handle);
  mpg123_seek(handle, 0, SEEK_SET);
  // A negative length means that libmpg123 could not tell it; it becomes 0 rather than a huge
  // unsigned number.
  return std::unique_ptr<NativePcmReader>(
      std::make_unique<Mp3Reader>(handle, std::move(stream), rate, channels, std::uint64_t(std::max<off_t>(length, 0))));
}

}  // namespace qor::audio
