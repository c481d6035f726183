// Resources a test puts straight into the resource registry: ready, with
// the given bytes in memory, as a loader leaves them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/resources/memory_data_provider.h"
#include "engine/resources/resource_registry.h"

namespace qor::testing {

// Makes `uri` a ready resource of `mimeType` holding a copy of `bytes`.
inline void putReadyResource(resource::ResourceRegistry& resources, const std::string& uri, const void* bytes,
                             std::size_t size, types::MimeType mimeType) {
  auto copy = std::make_unique<std::byte[]>(size);
  if (size > 0) std::memcpy(copy.get(), bytes, size);
  resource::Resource ready;
  ready.state = resource::ResourceState::Ready;
  ready.mimeType = mimeType;
  ready.data = std::make_shared<compute::MemoryDataProvider>(types::Data(std::move(copy), std::uint32_t(size)));
  resources.setResource(uri, ready);
}

inline void putReadyResource(resource::ResourceRegistry& resources, const std::string& uri, std::string_view text,
                             types::MimeType mimeType) {
  putReadyResource(resources, uri, text.data(), text.size(), mimeType);
}

}  // namespace qor::testing
