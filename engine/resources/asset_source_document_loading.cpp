/*
 * Fetches an asset source document through the resource registry, parses its text and hands the
 * document or an error to a callback. Small documents are parsed as soon as the resource is ready,
 * larger ones as a background task, and both end in the same finishing step. That step drops the
 * resource once its text has been read.
 */
#include "engine/resources/asset_source_document_loading.h"

#include <atomic>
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

// How one document is read: what the engine thread gives the reading.
struct DocumentRead {
  std::string uri;
  std::string basePath;
  std::optional<std::vector<std::string>> matcher;
  types::JsonLimits limits;
};

// The reader sets textRead through the pointer while its result goes into document. A null stop
// means that the reading cannot be interrupted.
DocumentReading readDocument(const DocumentRead& read, std::string_view text, const std::atomic<bool>* stop) {
  DocumentReading reading{assets::AssetSourceDocument{}};
  reading.document = assets::readAssetSourceText(
      text, read.basePath, read.matcher, read.limits,
      {ErrorId::ASSET_JSON_INVALID_IN_URI, {{"uri", read.uri}}, &reading.textRead, stop});
  return reading;
}

}  // namespace

// An empty or unparsable URI calls done before this function returns, so callers must be ready for
// an immediate answer.
void loadAssetSourceDocument(core::ServiceRegistry& services, const std::string& uri,
                             std::optional<std::vector<std::string>> matcher,
                             std::function<void(Result<assets::AssetSourceDocument>)> done) {
  if (uri.empty()) return done(makeError(ErrorId::FETCH_JSON_URI_EMPTY));
  Result<types::URI> parsed = types::URI::fromString(uri);
  if (!parsed.hasValue()) return done(parsed.error());
  // The resource is requested, read and removed under this parsed form, while errors name the URI
  // as the caller wrote it.
  const std::string key = parsed->toString();
  services.get<ResourceRegistry>().requestResource(
      key, ResourceLifetime::Referenced,
      [services = &services, key, uri, matcher = std::move(matcher), done = std::move(done)](const Resource& loaded) {
        if (loaded.state != ResourceState::Ready) {
          Error failed = makeError(ErrorId::FETCH_JSON_FETCH_FAILED, {{"uri", uri}});
          // The loader's own failure is attached to the first entry, so the cause is not lost
          // behind the general fetch error.
          failed.entries()[0].context = loaded.failure;
          return done(std::move(failed));
        }
        Result<types::Data> data = Resource::getData(*services, key);
        if (!data.hasValue()) return done(makeError(ErrorId::FETCH_RESOURCE_DATA_EMPTY, {{"uri", uri}}));
        const settings::QORSettings& settings =
            settings::getSettings(services->get<entities::MainEntitiesService>().registry);
        // The base path comes from the document's URI where it yields one, and from the settings
        // otherwise.
        DocumentRead read{uri, assets::documentBasePath(uri).value_or(settings.basePath), matcher,
                          settings::jsonLimits(settings)};
        // Captures by value because, for a large document, it runs after this callback has
        // returned. The resource is removed before done is called, and it stays registered if its
        // text was not read.
        const auto finish = [services, key, done](DocumentReading reading) {
          if (reading.textRead) services->get<ResourceRegistry>().removeResource(key);
          done(std::move(reading.document));
        };
        if (data->size < kBackgroundDocumentSize) {
          // The view owns nothing; data keeps the bytes alive until the reading returns.
          const std::string_view text(reinterpret_cast<const char*>(data->bytes.get()), data->size);
          return finish(readDocument(read, text, nullptr));
        }
        // The reading holds the bytes (shared with the resource) while it runs.
        services->get<BackgroundTasks>().start<DocumentReading>(
            [read = std::move(read), bytes = std::move(data).value()](const std::atomic<bool>& stop) {
              const std::string_view text(reinterpret_cast<const char*>(bytes.bytes.get()), bytes.size);
              return readDocument(read, text, &stop);
            },
            finish);
      },
      false);
}

}  // namespace qor::resource
