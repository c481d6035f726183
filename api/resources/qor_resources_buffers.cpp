// Buffers: the engine's in-memory byte buffers by URI.
#include <type_traits>
#include <utility>

#include "api/qor.h"
#include "api/base/qor_services.h"
#include "engine/resources/buffer_operations.h"

namespace qor {

namespace {

// Turns an engine Result into the facade's QORResult. T is deduced from the engine call, and the
// value is moved out, so the bytes that getBufferData returns are not copied again here.
template <typename T>
QORResult<T> reported(Result<T> result) {
  // The error has to be handled first, because value() may be read only from a result that has
  // one. It converts implicitly to QORResult<T>.
  if (!result.hasValue()) return result.error();
  // A Result<void> carries no value to move. With a plain if, the branch below would still have to
  // compile for void, while if constexpr drops it.
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

}  // namespace

QORResult<std::string> QORResourcesApi::createBuffer() { return resource::createBufferUri(servicesOf(facade())); }

QORResult<void> QORResourcesApi::destroyBuffer(const std::string& uri) {
  return reported(resource::destroyBuffer(servicesOf(facade()), uri));
}

QORResult<void> QORResourcesApi::setBufferData(const std::string& uri, std::uint32_t offset, const types::Data& data) {
  return reported(resource::setBufferData(servicesOf(facade()), uri, offset, data));
}

QORResult<types::Data> QORResourcesApi::getBufferData(const std::string& uri, std::uint32_t offset,
                                                      std::uint32_t length) {
  return reported(resource::getBufferData(servicesOf(facade()), uri, offset, length));
}

QORResult<void> QORResourcesApi::setBufferLength(const std::string& uri, std::uint32_t length) {
  return reported(resource::setBufferLength(servicesOf(facade()), uri, length));
}

QORResult<std::uint32_t> QORResourcesApi::getBufferLength(const std::string& uri) {
  return reported(resource::getBufferLength(servicesOf(facade()), uri));
}

// The list has the same type that restoreBuffers takes, so a snapshot can be handed back
// unchanged.
QORResult<std::vector<std::pair<std::string, types::Data>>> QORResourcesApi::cloneBuffers() {
  return resource::cloneBuffers(servicesOf(facade()));
}

QORResult<void> QORResourcesApi::restoreBuffers(const std::vector<std::pair<std::string, types::Data>>& buffers) {
  return reported(resource::restoreBuffers(servicesOf(facade()), buffers));
}

}  // namespace qor
