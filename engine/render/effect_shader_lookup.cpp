/*
 * The returned lookup keeps a reference to `services` and a bare pointer to the library, so it
 * must not be called after either is gone.
 */
#include "engine/render/effect_shader_lookup.h"

#include "engine/core/service_registry.h"
#include "engine/resources/shader_library_service.h"

namespace qor::render {

designblocks::EffectShaderLookup effectShaderLookup(core::ServiceRegistry& services) {
  auto* library = services.getService<compute::ShaderLibrary>();
  if (library == nullptr) return {};
  return [&services, library](const std::string& shaderKey) { return library->getEffect(services, shaderKey); };
}

}  // namespace qor::render
