// Feeds arbitrary bytes to the MP3 frame index and reads every packet it
// found. Built only with clang and libFuzzer (see scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/media/mp3_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_unique<std::byte[]>(size);
  std::memcpy(bytes.get(), data, size);
  auto loaded = qor::compute::loadMP3(qor::types::Data(std::move(bytes), std::uint32_t(size)));
  if (!loaded.hasValue()) return 0;
  const auto& container = *loaded.value();
  std::uint8_t sum = 0;
  for (std::int32_t i = 0; i < container.getAudioPacketCount(); ++i) {
    const auto packet = container.getAudioPacket(i);
    if (packet.size > 0) sum ^= packet.data[packet.size - 1];
  }
  (void)sum;
  return 0;
}
