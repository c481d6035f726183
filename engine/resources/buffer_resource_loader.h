// The loader of a "buffer" URI, which reads a buffer of the buffer
// registry.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/resources/resource.h"
#include "engine/types/uri.h"

namespace qor::resource {

// Serves the current snapshot of a buffer without copying it; the resource
// shares ownership of that snapshot, so later writes or the buffer's removal
// leave it intact.
class BufferResourceLoader final : public IResourceLoader {
 public:
  BufferResourceLoader(types::URI uri, std::uint32_t bufferId) : uri(std::move(uri)), bufferId(bufferId) {}

  Resource process(core::ServiceRegistry& services, ResourceLifetime lifetime) const override;
  void cancel() override {}

  types::URI uri;
  std::uint32_t bufferId = 0;
};

}  // namespace qor::resource
