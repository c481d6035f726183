/*
 * Fetches a JSON document through the resource registry and hands its text to a callback once the
 * text has proved to be usable JSON. loadJsonDocument checks the URI and requests the load; when
 * that ends, documentText turns the resource into text or an error. The parsed value serves only
 * as a check and is dropped, so the caller receives the original text.
 */
#include "engine/resources/json_document_loading.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/service_registry.h"
#include "engine/resources/resource_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/settings/settings_access.h"
#include "engine/types/json_document_parse.h"
#include "engine/types/json_nesting.h"
#include "engine/types/uri.h"

namespace qor::resource {

namespace {

// Looks the bytes up by `key`, the registry's form of the URI, but names `uri` in errors, so a
// message shows what the caller wrote.
Result<std::string> documentText(core::ServiceRegistry& services, const Resource& loaded, const std::string& key,
                                 const std::string& uri) {
  if (loaded.state != ResourceState::Ready) return makeError(ErrorId::FETCH_JSON_FETCH_FAILED, {{"uri", uri}});
  Result<types::Data> data = Resource::getData(services, key);
  if (!data.hasValue()) return makeError(ErrorId::FETCH_RESOURCE_DATA_EMPTY, {{"uri", uri}});
  std::string text(reinterpret_cast<const char*>(data->bytes.get()), data->size);
  const std::size_t maxDepth = settings::jsonNestingLimit(
      settings::getSettings(services.get<entities::MainEntitiesService>().registry));
  // Runs before the parse, so text nested too deeply gets its own refusal and no JSON value is
  // ever built from it.
  if (types::jsonNestsDeeperThan(text, maxDepth)) {
    return types::jsonNestingRefusal(ErrorId::ASSET_JSON_INVALID_IN_URI, maxDepth, {{"uri", uri}});
  }
  const nlohmann::json parsed = qor::types::parseJsonOrDiscarded(text);
  // A bare null is valid JSON but is refused like broken text; other scalars such as 12 or false
  // pass.
  if (parsed.is_discarded() || parsed.is_null()) return makeError(ErrorId::ASSET_JSON_INVALID_IN_URI, {{"uri", uri}});
  return text;
}

}  // namespace

void loadJsonDocument(core::ServiceRegistry& services, const std::string& uri,
                      std::function<void(Result<std::string>)> done) {
  if (uri.empty()) return done(makeError(ErrorId::FETCH_JSON_URI_EMPTY));
  Result<types::URI> parsed = types::URI::fromString(uri);
  if (!parsed.hasValue()) return done(parsed.error());
  // The request, the data lookup and the removal must all use this same string, or they would
  // address different entries.
  const std::string key = parsed->toString();
  services.get<ResourceRegistry>().requestResource(
      key, ResourceLifetime::Referenced,
      [services = &services, key, uri, done = std::move(done)](const Resource& loaded) {
        Result<std::string> text = documentText(*services, loaded, key, uri);
        // The text is a copy of the bytes by now, so it survives the removal. `loaded` must not be
        // used from here on, as its entry may be gone.
        if (text.hasValue()) services->get<ResourceRegistry>().removeResource(key);
        done(std::move(text));
      },
      false);
}

}  // namespace qor::resource
