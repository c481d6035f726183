/*
 * Finds a MIME type by loading the resource through the registry and reading what the finished
 * entry records.
 */
#include "engine/resources/resource_mime_type.h"

#include <utility>

#include "engine/resources/resource_registry.h"
#include "engine/types/uri.h"

namespace qor::resource {

void requestMimeType(ResourceRegistry& registry, const std::string& uri, std::function<void(Result<std::string>)> done) {
  Result<types::URI> parsed = types::URI::fromString(uri);
  if (!parsed.hasValue()) return done(makeError(ErrorId::FETCH_URL_PARSE_FAILED, {{"url", uri}}));
  // The entry is keyed by the parsed URI's text, not the caller's. The closing false means an
  // earlier failure is reported again, not retried.
  registry.requestResource(
      parsed->toString(), ResourceLifetime::Referenced,
      [uri, done = std::move(done)](const Resource& loaded) {
        if (loaded.state != ResourceState::Ready) return done(makeError(ErrorId::FETCH_RESOURCE_FAILED, {{"url", uri}}));
        done(types::mimeTypeToString(loaded.mimeType));
      },
      false);
}

}  // namespace qor::resource
