#include "engine/resources/asset_source_document_loading.h"

#include <atomic>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/resources/background_tasks.h"
#include "engine/resources/resource_registry.h"
#include "engine/settings/settings_access.h"
#include "engine/types/uri.h"

namespace qor::resource {

namespace {

// What the reading of a document found; a text that was read leaves the
// registry.
struct DocumentReading {
  Result<assets::AssetSourceDocument> document;
  bool textRead = false;
};

// How one document is read: what the engine thread gives the reading, and
// how a text that is no document is refused.
struct DocumentRead {
  std::string basePath;
  std::optional<std::vector<std::string>> matcher;
  types::JsonLimits limits;
  ErrorId notJson = ErrorId::ASSET_JSON_MALFORMED_LOCAL;
  ErrorParameters parameters;
};

DocumentReading readDocument(const DocumentRead& read, std::string_view text, const std::atomic<bool>* stop) {
  DocumentReading reading{assets::AssetSourceDocument{}};
  reading.document = assets::readAssetSourceText(text, read.basePath, read.matcher, read.limits,
                                                 {read.notJson, read.parameters, &reading.textRead, stop});
  return reading;
}

std::string_view bytesText(const types::Data& bytes) {
  return {reinterpret_cast<const char*>(bytes.bytes.get()), bytes.size};
}
std::string_view bytesText(const std::string& text) { return text; }

// Reads the text that `bytes` holds at once when it is small, else on a
// thread of its own (which holds the bytes while it runs), and hands the
// reading to `finish` on the engine thread.
template <typename Bytes>
void readSized(core::ServiceRegistry& services, DocumentRead read, std::shared_ptr<const Bytes> bytes,
               std::function<void(DocumentReading)> finish) {
  if (bytesText(*bytes).size() < kBackgroundDocumentSize) return finish(readDocument(read, bytesText(*bytes), nullptr));
  services.get<BackgroundTasks>().start<DocumentReading>(
      [read = std::move(read), bytes = std::move(bytes)](const std::atomic<bool>& stop) {
        return readDocument(read, bytesText(*bytes), &stop);
      },
      std::move(finish));
}

const settings::QORSettings& documentReadSettings(core::ServiceRegistry& services) {
  return settings::getSettings(services.get<entities::MainEntitiesService>().registry);
}

}  // namespace

void loadAssetSourceDocument(core::ServiceRegistry& services, const std::string& uri,
                             std::optional<std::vector<std::string>> matcher,
                             std::function<void(Result<assets::AssetSourceDocument>)> done) {
  if (uri.empty()) return done(makeError(ErrorId::FETCH_JSON_URI_EMPTY));
  Result<types::URI> parsed = types::URI::fromString(uri);
  if (!parsed.hasValue()) return done(parsed.error());
  const std::string key = parsed->toString();
  services.get<ResourceRegistry>().requestResource(
      key, ResourceLifetime::Referenced,
      [services = &services, key, uri, matcher = std::move(matcher), done = std::move(done)](const Resource& loaded) {
        if (loaded.state != ResourceState::Ready) return done(makeError(ErrorId::FETCH_JSON_FETCH_FAILED, {{"uri", uri}}));
        Result<types::Data> data = Resource::getData(*services, key);
        if (!data.hasValue()) return done(makeError(ErrorId::FETCH_RESOURCE_DATA_EMPTY, {{"uri", uri}}));
        const settings::QORSettings& settings = documentReadSettings(*services);
        DocumentRead read{assets::documentBasePath(uri).value_or(settings.basePath), matcher,
                          settings::jsonLimits(settings), ErrorId::ASSET_JSON_INVALID_IN_URI, {{"uri", uri}}};
        auto finish = [services, key, done](DocumentReading reading) {
          if (reading.textRead) services->get<ResourceRegistry>().removeResource(key);
          done(std::move(reading.document));
        };
        // The bytes are shared with the resource.
        readSized(*services, std::move(read), std::make_shared<const types::Data>(std::move(data).value()),
                  std::move(finish));
      },
      false);
}

void readAssetSourceDocumentText(core::ServiceRegistry& services, std::string text, std::string basePath,
                                 std::optional<std::vector<std::string>> matcher,
                                 std::function<void(Result<assets::AssetSourceDocument>)> done) {
  DocumentRead read{std::move(basePath), std::move(matcher), settings::jsonLimits(documentReadSettings(services))};
  readSized(services, std::move(read), std::make_shared<const std::string>(std::move(text)),
            [done = std::move(done)](DocumentReading reading) { done(std::move(reading.document)); });
}

}  // namespace qor::resource
