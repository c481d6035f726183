// The facade's resources: in-memory buffers, URI resolution, MIME types and
// colour conversion, and the resources a scene uses.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor {

// A loaded resource of the scene that is not fetched over HTTP.
struct TransientResource {
  std::string uri;
  std::uint32_t size = 0;
};

class QORResourcesApi : public QORFacadeBase<QORResourcesApi> {
 public:
  // ---- Buffers (qor_resources_buffers.cpp) ----
  // In-memory byte buffers addressed as "buffer://<id>" (the rules are
  // engine/resources/buffer_operations.h).
  QORResult<std::string> createBuffer();
  QORResult<void> destroyBuffer(const std::string& uri);
  QORResult<void> setBufferData(const std::string& uri, std::uint32_t offset, const types::Data& data);
  QORResult<types::Data> getBufferData(const std::string& uri, std::uint32_t offset, std::uint32_t length);
  QORResult<void> setBufferLength(const std::string& uri, std::uint32_t length);
  QORResult<std::uint32_t> getBufferLength(const std::string& uri);
  QORResult<std::vector<std::pair<std::string, types::Data>>> cloneBuffers();
  QORResult<void> restoreBuffers(const std::vector<std::pair<std::string, types::Data>>& buffers);

  // ---- URIs, MIME types and colour spaces (qor_resources_uri_resolution.cpp) ----
  // A resolver the host supplies; an empty function brings back the
  // "basePath" rule. A synchronous resolver runs in a command during the
  // next update, an asynchronous one at once with a completion.
  QORResult<void> setURIResolver(const std::function<std::string(const std::string&)>& resolver);
  QORResult<void> setURIResolverAsync(
      const std::function<void(const std::string&, std::function<void(QORResult<std::string>)>)>& resolver);
  // The URI as the engine loads it: through the host's resolver, else
  // joined onto the "basePath" setting (at once).
  void getAbsoluteURI(const std::string& uri, std::function<void(QORResult<std::string>)> callback);
  // The "basePath" rule alone, without the host's resolver.
  std::string defaultURIResolver(const std::string& uri);
  // The MIME type the resource registry found for the loaded resource
  // ("unknown" when none); "FETCH.URL_PARSE_FAILED" for a text that is no
  // URI, "FETCH.RESOURCE_FAILED" when it does not load.
  void getMimeType(const std::string& uri, std::function<void(QORResult<std::string>)> callback);
  // 0 sRGB, 2 refused ("BLOCK.COLOR_SPACE_CONVERSION_NOT_SUPPORTED"),
  // any other value CMYK; spot colours through the scene's approximations.
  QORResult<types::Color> convertColorToColorSpace(const types::Color& color, std::uint8_t colorSpace);

  // ---- The resources a scene uses (qor_resources_in_scene.cpp) ----
  // The loaded resources that blocks and the font settings use whose URI
  // is not an HTTP(S) one, by URI and size, sorted.
  QORResult<std::vector<TransientResource>> findAllTransientResources();
  // The http, https and file URIs of image fills, video fills and audio.
  QORResult<std::vector<std::string>> findAllMediaURIs();
  // Every block and document typeface using `currentUri` uses
  // `relocatedUri` instead; both are loaded afresh. Both are parsed first:
  // a text that is no URI changes nothing.
  QORResult<void> relocateResource(const std::string& currentUri, const std::string& relocatedUri);
  // The bytes of a transient resource in chunks of `chunkSize` (0: all at
  // once) until `onChunk` answers false.
  QORResult<void> getResourceData(const std::string& uri, std::uint32_t chunkSize,
                                  const std::function<bool(types::Data)>& onChunk);
  // Loads again the resources the blocks (and what is below them; all
  // blocks for an empty list) use; an invalid block gives its error at once.
  void forceLoadResources(const std::vector<Block>& blocks, std::function<void(QORResult<void>)> callback);

 protected:
  QORResourcesApi() = default;
  ~QORResourcesApi() = default;
};

}  // namespace qor
