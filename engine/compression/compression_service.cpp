/*
 * Compresses byte buffers into zstd frames and restores them under an output limit. The
 * decompression calls refuse empty input, pick by format and hand over to decompressZstd, one
 * template for both the byte and the text result; without a given format, the magic bytes decide
 * first. The output buffer grows through growTo and nextDecompressedRoom as bytes are decoded.
 * openStream serves callers that write in pieces and uses the same level mapping as compressZstd.
 */
#include "engine/compression/compression_service.h"

#include "engine/compression/compressing_stream.h"
#include "engine/compression/decompressed_room.h"
#include "engine/utils/huge_pages.h"

#include <fmt/format.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace qor::compression {
namespace {

constexpr std::uint32_t kZstdMagic = 0xFD2FB528u;

// A level outside 0 to 2 is not an error, it falls back to zstd's default.
int zstdLevel(std::uint8_t level) {
  switch (level) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 19;
    default:
      return ZSTD_defaultCLevel();
  }
}

// The default argument is evaluated where the helper is called, so the error carries the place of
// the failure and not this line.
Error decompressFailed(std::string reason, std::source_location location = std::source_location::current()) {
  return Error(ErrorId::UTILS_ZSTD_DECOMPRESS_FAILED, {{"reason", std::move(reason)}}, location);
}

// Grows the buffer to `size` bytes, asking for huge pages for the new room
// before it is first touched (a document runs to hundreds of megabytes).
template <typename Buffer>
void growTo(Buffer& buffer, std::size_t size) {
  if (size > buffer.capacity()) {
    Buffer larger;
    larger.reserve(size);
    utils::adviseHugePages(larger.data(), size);
    // Copies what was decoded so far, since the decoder goes on writing behind it.
    larger.assign(buffer.begin(), buffer.end());
    buffer.swap(larger);
  }
  // The capacity suffices by now, so this does not move the storage again; it zero-fills the added
  // bytes and makes them count as room for the decoder.
  buffer.resize(size);
}

// The most a decompression allocates before it has decoded anything, unless
// its input is larger (then eight times the input).
constexpr std::size_t kFirstChunkBytes = std::size_t{1} << 20;

struct DCtxDeleter {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

}  // namespace

CompressionService::CompressionService(std::size_t maxDecompressedSize) : maxDecompressedSize_(maxDecompressedSize) {
  name = "CompressionService";
}

CompressionFormat CompressionService::detectFormat(std::span<const std::uint8_t> data) const {
  if (data.size() < 4) return CompressionFormat::None;
  // The first byte is the lowest, whatever the byte order of the machine: 28 B5 2F FD gives
  // 0xFD2FB528. Each byte is widened to 32 bits before it is shifted.
  std::uint32_t magic = std::uint32_t{data[0]} | (std::uint32_t{data[1]} << 8) | (std::uint32_t{data[2]} << 16) |
                        (std::uint32_t{data[3]} << 24);
  return magic == kZstdMagic ? CompressionFormat::Zstd : CompressionFormat::None;
}

Result<std::vector<std::uint8_t>> CompressionService::compress(std::span<const std::uint8_t> data,
                                                               const CompressionConfig& config) const {
  switch (config.format) {
    case CompressionFormat::Zstd:
      return compressZstd(data, config);
    case CompressionFormat::None:
      return makeError(ErrorId::UTILS_COMPRESSION_FORMAT_NONE_FOR_COMPRESS);
  }
  return makeError(ErrorId::UTILS_COMPRESSION_FORMAT_UNSUPPORTED,
                   {{"format", std::int64_t{static_cast<std::uint8_t>(config.format)}}});
}

Result<std::vector<std::uint8_t>> CompressionService::decompress(std::span<const std::uint8_t> data,
                                                                 std::size_t expectedSize) const {
  if (data.empty()) return makeError(ErrorId::UTILS_COMPRESSION_EMPTY_DATA);
  CompressionFormat format = detectFormat(data);
  if (format == CompressionFormat::None) return makeError(ErrorId::UTILS_COMPRESSION_NO_MAGIC_BYTES);
  const ICompressionService& self = *this;
  return self.decompress(data, format, expectedSize);
}

Result<std::vector<std::uint8_t>> CompressionService::decompress(std::span<const std::uint8_t> data,
                                                                 CompressionFormat format,
                                                                 std::size_t expectedSize) const {
  if (data.empty()) return makeError(ErrorId::UTILS_COMPRESSION_EMPTY_DATA);
  switch (format) {
    case CompressionFormat::Zstd:
      return decompressZstd<std::vector<std::uint8_t>>(data, expectedSize, {}, maxDecompressedSize_);
    case CompressionFormat::None:
      return makeError(ErrorId::UTILS_COMPRESSION_FORMAT_NONE_FOR_DECOMPRESS);
  }
  return makeError(ErrorId::UTILS_COMPRESSION_FORMAT_UNSUPPORTED,
                   {{"format", std::int64_t{static_cast<std::uint8_t>(format)}}});
}

Result<std::string> CompressionService::decompressText(std::span<const std::uint8_t> data, CompressionFormat format,
                                                       std::size_t expectedSize,
                                                       const std::function<bool(std::string_view)>& inspect,
                                                       std::size_t maxSize) const {
  if (data.empty()) return makeError(ErrorId::UTILS_COMPRESSION_EMPTY_DATA);
  switch (format) {
    case CompressionFormat::Zstd:
      // kServiceLimit is 0, so a maxSize of 0 means the service's limit and not an empty output.
      // Any other value replaces that limit, upwards as well as downwards.
      return decompressZstd<std::string>(data, expectedSize, inspect,
                                         maxSize == kServiceLimit ? maxDecompressedSize_ : maxSize);
    case CompressionFormat::None:
      return makeError(ErrorId::UTILS_COMPRESSION_FORMAT_NONE_FOR_DECOMPRESS);
  }
  return makeError(ErrorId::UTILS_COMPRESSION_FORMAT_UNSUPPORTED,
                   {{"format", std::int64_t{static_cast<std::uint8_t>(format)}}});
}

std::unique_ptr<CompressingStream> CompressionService::openStream(const CompressionConfig& config) const {
  if (config.format != CompressionFormat::Zstd) return nullptr;
  return std::make_unique<CompressingStream>(zstdLevel(config.level));
}

Result<std::vector<std::uint8_t>> CompressionService::compressZstd(std::span<const std::uint8_t> data,
                                                                   const CompressionConfig& config) const {
  // ZSTD_compressBound is the worst case for this input size, so the single call cannot run out of
  // room; the excess is given back below.
  std::vector<std::uint8_t> output(ZSTD_compressBound(data.size()));
  std::size_t written = ZSTD_compress(output.data(), output.size(), data.data(), data.size(), zstdLevel(config.level));
  if (ZSTD_isError(written)) {
    return makeError(ErrorId::UTILS_ZSTD_COMPRESS_FAILED, {{"reason", std::string(ZSTD_getErrorName(written))}});
  }
  output.resize(written);
  output.shrink_to_fit();
  return output;
}

// Decompresses by stream into a buffer that grows as output arrives: the
// size a frame declares (like the hint) bounds the output but is never
// allocated before bytes have been decoded into it, so that a small frame
// declaring a large size costs what it holds. Frames that do not declare
// their size may expand freely up to the limit.
template <typename Buffer>
Result<Buffer> CompressionService::decompressZstd(std::span<const std::uint8_t> data, std::size_t expectedSize,
                                                  const std::function<bool(std::string_view)>& inspect,
                                                  std::size_t limit) const {
  // Reads the header of the first frame only. The loop below also decodes frames that follow it,
  // so the total may go past this size.
  unsigned long long declared = ZSTD_getFrameContentSize(data.data(), data.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR) return makeError(ErrorId::UTILS_COMPRESSION_ZSTD_INVALID_FRAME);

  // The most the output may hold, and what it starts with.
  std::size_t bound = limit;
  std::size_t wanted = 0;
  if (declared == ZSTD_CONTENTSIZE_UNKNOWN) {
    // Without a hint the guess is four times the input. The comparison divides the limit so that
    // the product cannot overflow: with a limit of 1000, an input of 300 bytes is above 250 and
    // takes 1000, one of 100 takes 400.
    wanted = expectedSize != 0 ? expectedSize : (data.size() > limit / 4 ? limit : data.size() * 4);
  } else {
    if (declared > limit) {
      return decompressFailed(
          fmt::format("declared content size {} exceeds the limit of {} bytes", declared, limit));
    }
    bound = static_cast<std::size_t>(declared);
    wanted = bound;
  }
  const std::size_t firstChunk = data.size() > kFirstChunkBytes / 8 ? data.size() * 8 : kFirstChunkBytes;
  // The smallest of the three wins, so neither a large hint nor a large declared size raises the
  // first allocation. An input of up to 131,072 bytes starts with at most 1 MiB, one of 200,000
  // bytes with at most 1,600,000.
  const std::size_t initial = std::min({wanted, bound, firstChunk});

  std::unique_ptr<ZSTD_DCtx, DCtxDeleter> context(ZSTD_createDCtx());
  if (!context) throw std::bad_alloc();

  Buffer output;
  growTo(output, initial);
  std::size_t produced = 0;
  ZSTD_inBuffer input{data.data(), data.size(), 0};
  for (;;) {
    const std::size_t inputBefore = input.pos;
    const std::size_t producedBefore = produced;
    ZSTD_outBuffer out{reinterpret_cast<std::uint8_t*>(output.data()), output.size(), produced};
    std::size_t status = ZSTD_decompressStream(context.get(), &out, &input);
    if (ZSTD_isError(status)) return decompressFailed(ZSTD_getErrorName(status));
    produced = out.pos;
    // Called after each successful step, with an empty piece when the step only consumed input.
    // The view points into the output, which a later growTo may move, so the callback must not
    // keep it.
    if (inspect && !inspect(std::string_view(reinterpret_cast<const char*>(output.data()) + producedBefore,
                                             produced - producedBefore))) {
      return decompressFailed("the reader of the text stopped it");
    }
    if (status == 0 && input.pos == input.size) break;  // every frame decoded and flushed

    const bool progressed = input.pos != inputBefore || produced != producedBefore;
    if (produced < output.size()) {
      // Room was left, so the decoder wants more input than there is.
      if (input.pos == input.size || !progressed) {
        return decompressFailed(ZSTD_getErrorString(ZSTD_error_srcSize_wrong));
      }
      continue;
    }
    // A full output does not prove that more room is needed, as the last bytes may have filled it
    // exactly. The loop asks the decoder once more, and only a step that moves nothing leads to
    // growth. This lets a text of exactly the limit succeed.
    if (progressed) continue;
    // The output is full of decoded bytes and the decoder needs more room.
    if (output.size() >= limit) {
      return decompressFailed(fmt::format("decompressed size exceeds the limit of {} bytes", limit));
    }
    // For a small input that declares 40 MiB the room goes 1, 2, 4, 8 and then 40 MiB, since 8 is
    // the first of these to reach an eighth of the declared size.
    growTo(output, nextDecompressedRoom(output.size(), bound, declared != ZSTD_CONTENTSIZE_UNKNOWN, limit,
                                        ZSTD_DStreamOutSize()));
  }
  output.resize(produced);
  output.shrink_to_fit();
  return output;
}

}  // namespace qor::compression
