/*
 * Looks up the limits a document is held to and takes its bytes to text and its text to a JSON
 * tree within them. The getters and checkDocumentStrings go through one settings lookup, while the
 * parse, the decompression and the block check take their limits as arguments, so the caller
 * fetches those first. A refusal built here carries the error id of the caller's reader, with the
 * reason as its context.
 */
#include "engine/serialize/document_parse.h"

#include <fmt/format.h>

#include <limits>

#include "engine/compression/compression_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/registration/string_budgets.h"
#include "engine/entities/entities_service.h"
#include "engine/settings/settings_access.h"
#include "engine/types/json_in_place_parse.h"

namespace qor::serialize {

namespace {

const settings::QORSettings& settingsOf(core::ServiceRegistry& services) {
  auto* main = services.getService<entities::MainEntitiesService>();
  return main ? settings::getSettings(main->registry) : settings::defaultSettings;
}

}  // namespace

const settings::QORSettings& documentSettings(core::ServiceRegistry& services) { return settingsOf(services); }

types::JsonLimits documentLimits(core::ServiceRegistry& services) { return settings::jsonLimits(settingsOf(services)); }

types::DecompressionLimits documentDecompressionLimits(core::ServiceRegistry& services) {
  return settings::decompressionLimits(settingsOf(services));
}

std::size_t documentBlockLimit(core::ServiceRegistry& services) {
  return settings::documentBlockLimit(settingsOf(services));
}

std::optional<Error> checkDocumentStrings(core::ServiceRegistry& services, std::span<const ecs::Entity> blocks) {
  // The scene service is fetched with `get` and used without a null test, so it must be
  // registered; the main one may be absent.
  return designblocks::checkLoadedStrings(services.get<entities::SceneEntitiesService>().registry, blocks,
                                          settingsOf(services));
}

std::size_t documentDepthLimit(core::ServiceRegistry& services) {
  return settings::hierarchyDepthLimit(settingsOf(services));
}

std::optional<Error> checkDocumentBlocks(std::size_t blocks, std::size_t limit, ErrorId reader,
                                         std::source_location location) {
  // The limit itself is allowed: with a limit of 100, 100 blocks pass and 101 are refused.
  if (blocks <= limit) return std::nullopt;
  Error error(reader, {}, location);
  error.entries()[0].context =
      fmt::format("the document makes {} blocks, more than the limit of {} set by \"documents/maxBlocks\"", blocks,
                  limit);
  return error;
}

Result<void> parseDocumentText(std::span<char> text, rapidjson::Document& document, const types::JsonLimits& limits,
                               ErrorId reader, std::span<const std::string_view> keptMembers,
                               types::JsonElementStream* stream, std::source_location location) {
  types::JsonSyntaxFault syntax;
  // The parse works in the caller's buffer, and strings of `document` may point into it, so the
  // buffer must outlive the document.
  const types::JsonParseOutcome outcome =
      types::parseJsonInPlace(text.data(), text.size(), document, limits, keptMembers, &syntax, stream);
  if (outcome == types::JsonParseOutcome::Parsed) return {};
  // Limit faults are sorted out first; what is left is a syntax fault, the case in which `syntax`
  // has words and an offset to show.
  if (const types::JsonLimitFault fault = types::limitFaultOf(outcome); fault != types::JsonLimitFault::None) {
    return types::jsonLimitRefusal(reader, fault, limits, {}, location);
  }
  Error error(reader, {}, location);
  error.entries()[0].context =
      fmt::format("the text is no JSON: {} at byte {} of the document", syntax.what, syntax.offset);
  return error;
}

Result<std::string> decompressDocumentText(const compression::ICompressionService& compressor,
                                           std::span<const std::uint8_t> bytes, compression::CompressionFormat format,
                                           const types::JsonLimits& limits, const types::DecompressionLimits& grown,
                                           ErrorId reader, const std::function<Error(const Error&)>& failed) {
  types::JsonLimitScan scan(limits, true, "QOR1");
  std::size_t produced = 0;
  bool beyond = false;
  // The size the setting holds replaces the service's own limit, whatever
  // the frame declares: the text comes out as far as a byte beyond it, and
  // the check stops it there with its reason.
  auto text = compressor.decompressText(
      bytes, format, 0,
      [&](std::string_view piece) {
        produced += piece.size();
        // The size is tested before the scan reads the piece, so the piece that crosses the limit
        // is counted but not scanned. A false return stops the decompression.
        beyond = !types::keepsToDecompressionLimits(produced, bytes.size(), grown);
        return !beyond && scan.read(piece);
      },
      std::numeric_limits<std::size_t>::max());
  // The scan's fault and `beyond` must be looked at before `text`: a stop made by the callback
  // would otherwise reach `failed` as if the compressed bytes were at fault.
  if (scan.fault() != types::JsonLimitFault::None) return types::jsonLimitRefusal(reader, scan.fault(), limits);
  if (beyond) {
    Error error(reader);
    // Size is named before ratio. With a maxSize of 10,000,000, a stop at 3,000,000 bytes names
    // the ratio, and one at 10,000,001 names the size even if the ratio is exceeded too.
    error.entries()[0].context =
        produced > grown.maxSize
            ? fmt::format("the document decompresses to more than the limit of {} bytes set by \"{}\"{}", grown.maxSize,
                          types::kDecompressedSizeSetting,
                          grown.sizeGrownWithBlocks ? " and \"documents/maxBlocks\"" : "")
            : fmt::format("the document decompresses to more than {} times its {} compressed bytes, the limit set "
                          "by \"{}\" beyond its first MiB",
                          grown.maxRatio, bytes.size(), types::kCompressionRatioSetting);
    return error;
  }
  if (!text) return failed(text.error());
  return std::move(*text);
}

}  // namespace qor::serialize
