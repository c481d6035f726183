// Packing and unpacking of byte buffers (documents, archive entries) as
// Zstandard frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/service.h"
#include "engine/result/result.h"

namespace qor::compression {

class CompressingStream;

// Numbered formats; the host passes the number, so values above Zstd can
// reach the service and are reported as unsupported.
enum class CompressionFormat : std::uint8_t { None = 0, Zstd = 1 };

struct CompressionConfig {
  CompressionFormat format = CompressionFormat::Zstd;
  // 0 fastest, 1 normal, 2 strongest; any other value is zstd's default.
  std::uint8_t level = 1;
};

class ICompressionService : public core::Service<ICompressionService> {
 public:
  virtual Result<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> data,
                                                     const CompressionConfig& config) const = 0;
  // Detects the format from the magic bytes. `expectedSize` is a hint for the
  // output size of frames that do not declare it; 0 means no hint.
  virtual Result<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> data,
                                                       std::size_t expectedSize) const = 0;
  virtual Result<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> data,
                                                       CompressionFormat format,
                                                       std::size_t expectedSize) const = 0;
  // The same bytes as decompress, as text: a document's reader parses it in
  // place without copying it first.
  Result<std::string> decompressText(std::span<const std::uint8_t> data, CompressionFormat format,
                                     std::size_t expectedSize) const {
    return decompressText(data, format, expectedSize, [](std::string_view) { return true; }, kServiceLimit);
  }
  // The service's own limit of the output, for maxSize below.
  static constexpr std::size_t kServiceLimit = 0;
  // The same, showing each piece of the text to `inspect` as it comes out:
  // once it answers false the decompression stops and fails
  // ("UTILS.ZSTD_DECOMPRESS_FAILED"), before the rest of the text takes memory.
  // The output holds at most `maxSize` bytes (kServiceLimit: the service's
  // own limit), whatever the frame declares.
  virtual Result<std::string> decompressText(std::span<const std::uint8_t> data, CompressionFormat format,
                                             std::size_t expectedSize,
                                             const std::function<bool(std::string_view)>& inspect,
                                             std::size_t maxSize) const = 0;
  virtual CompressionFormat detectFormat(std::span<const std::uint8_t> data) const = 0;
  // A stream that packs what is written to it as `compress` packs a buffer
  // of the same bytes (in one frame that does not declare its size); null
  // for a format without streams.
  virtual std::unique_ptr<CompressingStream> openStream(const CompressionConfig& config) const = 0;
};

class CompressionService : public ICompressionService {
 public:
  // Largest output a single decompression may produce (1 GiB).
  static constexpr std::size_t kDefaultMaxDecompressedSize = std::size_t{1} << 30;

  explicit CompressionService(std::size_t maxDecompressedSize = kDefaultMaxDecompressedSize);

  Result<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> data,
                                             const CompressionConfig& config) const override;
  Result<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> data,
                                               std::size_t expectedSize) const override;
  Result<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> data, CompressionFormat format,
                                               std::size_t expectedSize) const override;
  using ICompressionService::decompressText;
  Result<std::string> decompressText(std::span<const std::uint8_t> data, CompressionFormat format,
                                     std::size_t expectedSize, const std::function<bool(std::string_view)>& inspect,
                                     std::size_t maxSize) const override;
  CompressionFormat detectFormat(std::span<const std::uint8_t> data) const override;
  std::unique_ptr<CompressingStream> openStream(const CompressionConfig& config) const override;

  std::size_t maxDecompressedSize() const { return maxDecompressedSize_; }

 private:
  Result<std::vector<std::uint8_t>> compressZstd(std::span<const std::uint8_t> data,
                                                 const CompressionConfig& config) const;
  template <typename Buffer>
  Result<Buffer> decompressZstd(std::span<const std::uint8_t> data, std::size_t expectedSize,
                                const std::function<bool(std::string_view)>& inspect, std::size_t limit) const;

  std::size_t maxDecompressedSize_;
};

}  // namespace qor::compression
