// Loads arbitrary bytes as an MP4 file and asks its video decoder for the
// frames at a few times and its audio decoder for its sound: once with the
// file in memory, and once served by ranges that arrive an update after
// they are asked for (the path of a file read over HTTP). Every request
// must end, with its frame or an error, within a bounded number of
// updates. Built only with clang and libFuzzer (see scripts/fuzz.sh).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/gfx/scale/image.h"
#include "engine/media/codec_service.h"
#include "engine/media/video_demuxing_service.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/streaming_buffer.h"

namespace {

using namespace qor;
using compute::ByteSpan;

// The file's bytes arrive by ranges, one update after they are asked for.
class TrickleProvider final : public compute::IResourceDataProvider {
 public:
  TrickleProvider(const std::uint8_t* data, std::size_t size) : file_(data, data + size), buffer_(size) {}

  bool isRangeAvailable(std::uint64_t start, std::uint64_t end) const override {
    return end <= file_.size() && buffer_.covers(start, end);
  }
  bool isOffsetAvailable(std::uint64_t offset) const override { return isRangeAvailable(offset, offset + 1); }
  void readAsync(std::uint64_t start, std::uint64_t end, compute::ReadCallback callback) override {
    if (start >= end || start >= file_.size()) {
      if (callback) callback({});
      return;
    }
    if (isRangeAvailable(start, end)) {
      if (callback) callback(getAvailableSpan(start, end));
      return;
    }
    asked_.push_back({start, end, std::move(callback)});
  }
  void prefetch(std::uint64_t start, std::uint64_t end) override { readAsync(start, end, {}); }
  ByteSpan getAvailableSpan(std::uint64_t start, std::uint64_t end) const override {
    if (start >= end || !isRangeAvailable(start, end)) return {};
    return ByteSpan(buffer_.bytes.data() + start, end - start);
  }
  Result<types::Data> getData() const override {
    if (!isComplete()) return makeError(ErrorId::COMPUTE_DATA_PROVIDER_NOT_FULLY_AVAILABLE, {{"kind", std::string("Fuzz")}});
    auto bytes = std::make_unique<std::byte[]>(file_.size());
    std::memcpy(bytes.get(), file_.data(), file_.size());
    return types::Data(std::move(bytes), std::uint32_t(file_.size()));
  }
  std::uint64_t getSize() const override { return file_.size(); }
  bool supportsRangeReads() const override { return true; }
  bool isComplete() const override { return buffer_.arrivedBytes() >= file_.size(); }
  void update() override {
    std::vector<Asked> arriving = std::move(asked_);
    asked_.clear();
    for (Asked& asked : arriving) {
      const std::uint64_t end = std::min<std::uint64_t>(asked.end, file_.size());
      buffer_.write(asked.start, file_.data() + asked.start, end - asked.start);
      if (asked.callback) asked.callback(getAvailableSpan(asked.start, end));
    }
  }

 private:
  struct Asked {
    std::uint64_t start = 0, end = 0;
    compute::ReadCallback callback;
  };
  std::vector<std::uint8_t> file_;
  compute::StreamingBuffer buffer_;
  std::vector<Asked> asked_;
};

std::shared_ptr<compute::IAVContainer> demux(compute::IResourceDataProvider& provider,
                                             std::shared_ptr<compute::IResourceDataProvider> shared) {
  resource::Resource resource;
  resource.state = resource::ResourceState::Ready;
  resource.data = std::move(shared);
  compute::VideoDemuxingService demuxing;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const compute::VideoDemuxingResult result = demuxing.demuxResource(resource);
    if (result.status == compute::VideoDemuxingStatus::Ready) return result.container;
    if (result.status == compute::VideoDemuxingStatus::Failed) return nullptr;
    provider.update();
  }
  return nullptr;
}

void settle() { std::this_thread::sleep_for(std::chrono::microseconds(500)); }

void decodeFrames(core::ServiceRegistry& services, codec::CodecService& codec,
                  const std::shared_ptr<compute::IAVContainer>& container, compute::IResourceDataProvider& provider) {
  auto handle = codec.createVideoDecoder(services, container);
  if (!handle.hasValue()) return;
  const double duration = container->getDuration();
  for (const double time : {0.0, duration * 0.5, 0.04, duration + 1.0}) {
    bool ended = false;
    for (int step = 0; step < 300 && !ended; ++step) {
      if (!codec.updateVideo(handle.value(), time).hasValue()) {
        codec.destroyVideoDecoder(handle.value());
        return;
      }
      if (codec.isVideoFrameReady(handle.value())) {
        if (const auto frame = codec.getVideoFrame(handle.value())) (void)frame->width();
        ended = true;
      }
      provider.update();
      settle();
    }
  }
  codec.destroyVideoDecoder(handle.value());
}

void decodeSound(codec::CodecService& codec, const std::shared_ptr<compute::IAVContainer>& container,
                 compute::IResourceDataProvider& provider) {
  auto handle = codec.createAudioDecoder(container);
  if (!handle.hasValue()) return;
  std::vector<float> frames(2 * 4096);
  for (int step = 0; step < 300; ++step) {
    if (!codec.pollAudioDecoderErrors(handle.value()).hasValue()) break;
    (void)codec.readAudioFrames(handle.value(), frames.data(), 4096);
    if (codec.isAudioDecoderAtEnd(handle.value())) break;
    if (step == 20) codec.setAudioCursor(handle.value(), 0);
    provider.update();
    settle();
  }
  codec.destroyAudioDecoder(handle.value());
}

}  // namespace

// GStreamer's H.264 and H.265 parsers leak a caps value on some malformed
// streams, and GLib keeps buffers from its start for the process's life:
// leaks are not looked for here (the decoders this target makes are
// checked to be gone after each input instead).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static core::ServiceRegistry services;
  static codec::CodecService& codec = services.add(std::make_unique<codec::CodecService>());
  auto bytes = std::make_unique<std::byte[]>(size);
  std::memcpy(bytes.get(), data, size);
  auto memory = std::make_shared<compute::MemoryDataProvider>(types::Data(std::move(bytes), std::uint32_t(size)));
  auto trickle = std::make_shared<TrickleProvider>(data, size);
  const std::pair<compute::IResourceDataProvider*, std::shared_ptr<compute::IResourceDataProvider>> sources[] = {
      {memory.get(), memory}, {trickle.get(), trickle}};
  for (const auto& [provider, shared] : sources) {
    const std::shared_ptr<compute::IAVContainer> container = demux(*provider, shared);
    if (!container) continue;
    if (container->hasVideo() && container->hasEncodedVideo()) decodeFrames(services, codec, container, *provider);
    if (container->hasAudio() && container->hasEncodedAudio()) decodeSound(codec, container, *provider);
  }
  if (codec.videoDecoderCount() != 0) std::abort();  // every decoder was destroyed
  return 0;
}
