// The resource record: the load state, failure reason, progress, MIME type,
// lifetime, access stamp and bytes of one URI; and the loader interface the
// resource registry drives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/resources/data_provider.h"
#include "engine/result/result.h"
#include "engine/types/data.h"
#include "engine/types/mime_type.h"

namespace qor::resource {

enum class ResourceState : std::int32_t { Pending = 0, Ready = 1, Failed = 2 };

enum class ResourceError : std::int32_t {
  Unknown = 0,
  Unsupported = 1,
  Cancelled = 2,
  FetchFailed = 3,
  ImageDecodingFailed = 4,
  VideoDecodingFailed = 5,
  AudioDecodingFailed = 6,
  // The URI resolved to no loader; reported, and cached only when the
  // host's resolver gave the answer (resource_registry.h).
  Unresolved = 7,
};

enum class ResourceLifetime : std::int32_t {
  // Stays until removed explicitly or evicted for memory.
  Persistent = 0,
  // Also removed once finished when no visible block refers to it.
  Referenced = 1,
};

// A value: copies share the data provider.
struct Resource {
  ResourceState state = ResourceState::Pending;
  ResourceError error = ResourceError::Unknown;
  std::int32_t completed = 0;
  std::int32_t total = 0;
  bool progressFlag = false;
  types::MimeType mimeType = types::MimeType::Unknown;
  ResourceLifetime lifetime = ResourceLifetime::Persistent;
  // The registry's access counter at the last access that found the entry.
  std::uint64_t lastAccess = 0;
  std::shared_ptr<compute::IResourceDataProvider> data;
  // Why a failed load failed, in words for people ("HTTP status 404", "Could
  // not open file ...: No such file or directory"); empty otherwise.
  std::string failure;

  // The bytes of the resource at `uri`: a "buffer://" URI straight from the
  // buffer registry, any other through the resource registry (lifetime
  // Referenced, no retry). Errors: "ASSET.RESOURCE_NOT_READY_AT_URI" while
  // it loads, "ASSET.RESOURCE_NOT_FOUND_AT_URI" when it failed,
  // "ASSET.RESOURCE_DATA_NOT_AVAILABLE" when it holds no bytes.
  static Result<types::Data> getData(core::ServiceRegistry& services, const std::string& uri);
};

// Turns one URI into a loaded resource, one non-blocking step per call.
class IResourceLoader {
 public:
  virtual ~IResourceLoader() = default;
  // Advances the load as far as it can without blocking and reports the
  // resource as it now stands, with `lifetime` copied in and lastAccess 0.
  virtual Resource process(core::ServiceRegistry& services, ResourceLifetime lifetime) const = 0;
  // Abandons outstanding work.
  virtual void cancel() = 0;
  // Whether the host's URI resolver gave the answer this load went on from.
  virtual bool answeredByHost() const { return false; }
};

// Queued on the event dispatcher whenever a load finishes.
struct ResourceReadyEvent {};

}  // namespace qor::resource
