// Feeds arbitrary bytes to the WAV chunk walk and reads the container's
// PCM view. Built only with clang and libFuzzer (see scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/media/wav_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_unique<std::byte[]>(size);
  std::memcpy(bytes.get(), data, size);
  auto loaded = qor::compute::loadWAV(qor::types::Data(std::move(bytes), std::uint32_t(size)));
  if (loaded.hasValue()) {
    const auto raw = loaded.value()->getRawAudioData();
    std::uint8_t sum = 0;
    const auto* pcm = reinterpret_cast<const std::uint8_t*>(raw.bytes.get());
    for (std::uint32_t i = 0; i < raw.size; i += 4096) sum ^= pcm[i];
    if (raw.size > 0) sum ^= pcm[raw.size - 1];
    (void)sum;
    (void)loaded.value()->getRawAudioSampleFormat();
    (void)loaded.value()->getDuration();
  }
  return 0;
}
