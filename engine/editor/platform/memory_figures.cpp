/*
 * Reads memory figures from the platform service and turns a negative figure into an error.
 */
#include "engine/editor/platform/memory_figures.h"

#include <string>

#include "engine/core/service_registry.h"
#include "engine/platform/platform_service.h"

namespace qor::editor {

namespace {

// Zero is a valid figure; a value below zero means unknown. Callers pass -1 when no platform
// service is registered, so that case and a negative answer from the platform end in the same
// error.
Result<std::int64_t> figure(std::int64_t bytes, const char* kind) {
  if (bytes < 0) return Error(ErrorId::EDITOR_MEMORY_QUERY_UNAVAILABLE, {{"kind", std::string(kind)}});
  return bytes;
}

}  // namespace

Result<std::int64_t> getUsedMemory(core::ServiceRegistry& services) {
  const auto* platform = services.getService<platform::IPlatformService>();
  return figure(platform ? platform->getUsedMemory() : -1, "used");
}

Result<std::int64_t> getAvailableMemory(core::ServiceRegistry& services) {
  const auto* platform = services.getService<platform::IPlatformService>();
  return figure(platform ? platform->getAvailableMemory() : -1, "available");
}

}  // namespace qor::editor
