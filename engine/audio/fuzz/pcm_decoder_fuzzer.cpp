// Feeds arbitrary bytes to the sound decoders of WAV and MP3 files: opens
// them at 48000 Hz stereo, reads every frame, seeks into the middle and
// reads again. Built only with clang and libFuzzer (see scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audio/pcm_file_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the codec; the rest is the file.
  const char* codec = (data[0] & 1) != 0 ? "mp3" : "wav";
  auto bytes = std::make_unique<std::byte[]>(size - 1);
  std::memcpy(bytes.get(), data + 1, size - 1);
  // Within the default channel limit of the settings.
  auto decoder = qor::audio::PcmFileDecoder::open(qor::types::Data(std::move(bytes), std::uint32_t(size - 1)), codec,
                                                  48000, 2, 64);
  if (!decoder.hasValue()) return 0;
  std::vector<float> frames(4800 * 2);
  // At most a minute of output, whatever the header claims.
  for (int i = 0; i < 600 && decoder.value()->read(frames.data(), 4800) > 0; ++i) {
  }
  decoder.value()->seek(decoder.value()->length() / 2);
  decoder.value()->read(frames.data(), 4800);
  return 0;
}
