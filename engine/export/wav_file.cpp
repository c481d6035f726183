#include "engine/export/wav_file.h"

#include <cstring>
#include <new>

namespace qor::exports {

namespace {

void put32(std::byte* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = std::byte(v >> (8 * i));
}
void put16(std::byte* at, std::uint16_t v) {
  at[0] = std::byte(v);
  at[1] = std::byte(v >> 8);
}

}  // namespace

Result<types::Data> writeWavFile(std::span<const float> samples) {
  const std::uint64_t dataSize = std::uint64_t(samples.size()) * 4;
  if (dataSize > 0xffffffffull - kWavHeaderSize) return Error(ErrorId::ENCODE_INSUFFICIENT_RESOURCES);
  std::unique_ptr<std::byte[]> file(new (std::nothrow) std::byte[dataSize + kWavHeaderSize]);
  if (!file) return Error(ErrorId::ENCODE_INSUFFICIENT_RESOURCES);
  std::byte* b = file.get();
  std::memcpy(b, "RIFF", 4);
  put32(b + 4, std::uint32_t(dataSize + kWavHeaderSize - 8));
  // A float format chunk has the size of its extension (none), and a file
  // of a format other than PCM counts its sample frames in a fact chunk.
  std::memcpy(b + 8, "WAVEfmt ", 8);
  put32(b + 16, 18);
  put16(b + 20, 3);
  put16(b + 22, 2);
  put32(b + 24, 48000);
  put32(b + 28, 384000);
  put16(b + 32, 8);
  put16(b + 34, 32);
  put16(b + 36, 0);
  std::memcpy(b + 38, "fact", 4);
  put32(b + 42, 4);
  put32(b + 46, std::uint32_t(dataSize / 8));
  std::memcpy(b + 50, "data", 4);
  put32(b + 54, std::uint32_t(dataSize));
  if (dataSize > 0) std::memcpy(b + kWavHeaderSize, samples.data(), dataSize);
  return types::Data(std::move(file), std::uint32_t(dataSize + kWavHeaderSize));
}

}  // namespace qor::exports
