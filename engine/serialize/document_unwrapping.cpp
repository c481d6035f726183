/*
 * Peels the wrappings off document bytes in a fixed order: first the envelopes, in a loop, then at
 * most one zstd frame. isWrappedDocument asks the same two questions without decoding anything, so
 * its answer matches the branches unwrapDocument takes. Without a compression service, a zstd
 * frame passes through both as plain bytes.
 */
#include "engine/serialize/document_unwrapping.h"

#include <string_view>
#include <utility>
#include <vector>

#include "engine/compression/compression_service.h"
#include "engine/core/service_registry.h"
#include "engine/serialize/document_parse.h"
#include "engine/serialize/text_envelope.h"

namespace qor::serialize {

namespace {

std::string_view textOf(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool isQOR2Envelope(std::span<const std::uint8_t> bytes) {
  // "QOR2" alone is four bytes and no envelope; one byte more makes it one.
  return bytes.size() >= 5 && textOf(bytes).starts_with("QOR2");
}

const compression::ICompressionService* compressorOf(core::ServiceRegistry& services) {
  return services.getService<compression::ICompressionService>();
}

bool isZstdFrame(const compression::ICompressionService* compressor, std::span<const std::uint8_t> bytes) {
  return compressor != nullptr && compressor->detectFormat(bytes) == compression::CompressionFormat::Zstd;
}

}  // namespace

bool isWrappedDocument(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes) {
  return isQOR2Envelope(bytes) || isZstdFrame(compressorOf(services), bytes);
}

Result<UnwrappedDocument> unwrapDocument(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes,
                                         ErrorId reader) {
  UnwrappedDocument unwrapped;
  std::vector<std::uint8_t> decoded;
  // Once set, `bytes` views `decoded`, which ends with this function, so the text has to be copied
  // out below.
  bool enveloped = false;
  // Nested envelopes each shrink the input, so this ends.
  while (isQOR2Envelope(bytes)) {
    enveloped = true;
    // The result is held in `inner` first, because from the second round on the input is a view of
    // `decoded` itself. A failed decoding leaves no bytes, which ends the loop.
    auto inner = decodeQOR2String(textOf(bytes));
    decoded = inner ? std::move(*inner) : std::vector<std::uint8_t>{};
    bytes = decoded;
  }
  const compression::ICompressionService* compressor = compressorOf(services);
  if (isZstdFrame(compressor, bytes)) {
    auto text = decompressDocumentText(*compressor, bytes, compression::CompressionFormat::Zstd,
                                       documentLimits(services), documentDecompressionLimits(services), reader,
                                       [](const Error&) { return Error(ErrorId::EDITOR_SCENE_DECOMPRESS_FAILED); });
    if (!text) return text.error();
    unwrapped.text = std::move(*text);
    unwrapped.checked = true;
  } else if (enveloped) {
    // An envelope of text that is not compressed: that text.
    unwrapped.text.emplace(textOf(bytes));
  }
  return unwrapped;
}

}  // namespace qor::serialize
