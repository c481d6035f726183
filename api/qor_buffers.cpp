// Buffers: the engine's in-memory byte buffers by URI.
#include <type_traits>
#include <utility>

#include "api/qor.h"
#include "engine/resources/buffer_operations.h"

namespace qor {

namespace {

// Gives callers byte buffers that they address by URI: createBuffer hands out the URI, and the
// other single-buffer methods take it back. Results of the engine's own Result type pass through
// the reported template, which becomes an error or a value of the facade's QORResult.
template <typename T>
QORResult<T> reported(Result<T> result) {
  if (!result.hasValue()) return result.error();
  // Decided at compile time, because a Result<void> has no value to move out and the other branch
  // must not be instantiated for it.
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

}  // namespace

std::string QOR::createBuffer() { return resource::createBufferUri(getServices()); }

QORResult<void> QOR::destroyBuffer(const std::string& uri) { return reported(resource::destroyBuffer(getServices(), uri)); }

QORResult<void> QOR::setBufferData(const std::string& uri, std::uint32_t offset, const types::Data& data) {
  return reported(resource::setBufferData(getServices(), uri, offset, data));
}

QORResult<types::Data> QOR::getBufferData(const std::string& uri, std::uint32_t offset, std::uint32_t length) {
  return reported(resource::getBufferData(getServices(), uri, offset, length));
}

QORResult<void> QOR::setBufferLength(const std::string& uri, std::uint32_t length) {
  return reported(resource::setBufferLength(getServices(), uri, length));
}

QORResult<std::uint32_t> QOR::getBufferLength(const std::string& uri) {
  return reported(resource::getBufferLength(getServices(), uri));
}

// The URI and data pairs have the type restoreBuffers takes, so a clone can be passed back
// unchanged.
QORResult<std::vector<std::pair<std::string, types::Data>>> QOR::cloneBuffers() {
  return resource::cloneBuffers(getServices());
}

QORResult<void> QOR::restoreBuffers(const std::vector<std::pair<std::string, types::Data>>& buffers) {
  return reported(resource::restoreBuffers(getServices(), buffers));
}

}  // namespace qor
