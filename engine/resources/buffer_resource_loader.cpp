/*
 * Turns the buffer's current snapshot into a resource without copying: an unknown id fails, an
 * empty buffer stays pending until a later call finds bytes, and the rest is ready at once.
 */
#include "engine/resources/buffer_resource_loader.h"

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/loader_answers.h"

namespace qor::resource {

namespace {

using loader_answers::failedWith;
using loader_answers::pending;
using loader_answers::ready;

}  // namespace


Resource BufferResourceLoader::process(core::ServiceRegistry& services, ResourceLifetime lifetime) const {
  std::shared_ptr<const BufferBytes> snapshot = services.get<BufferRegistry>().findBuffer(bufferId);
  if (!snapshot) return failedWith(lifetime, ResourceError::Unknown, fmt::format("there is no buffer {}", bufferId));
  if (snapshot->empty()) return pending(lifetime);
  // The size is stored in 32 bits below, so 4294967295 bytes is the largest buffer that fits; one
  // more would wrap to 0.
  if (snapshot->size() > 0xFFFFFFFFull) {
    return failedWith(lifetime, ResourceError::Unknown, fmt::format("buffer {} holds 4 GiB or more", bufferId));
  }
  // The data shares ownership of the snapshot: rewriting or removing the
  // buffer publishes a new snapshot and leaves these bytes alone.
  types::Data data;
  auto* first = reinterpret_cast<std::byte*>(const_cast<std::uint8_t*>(snapshot->data()));
  // The aliasing constructor points at the first byte but counts as an owner of the whole
  // snapshot, which makes writeBuffer copy instead of changing these bytes.
  data.bytes = std::shared_ptr<std::byte[]>(std::const_pointer_cast<BufferBytes>(snapshot), first);
  data.size = static_cast<std::uint32_t>(snapshot->size());
  return ready(lifetime, uri, data);
}

}  // namespace qor::resource
