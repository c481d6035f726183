#include "engine/resources/shader_library_service.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/gfx/effects/builtin_shaders.h"
#include "engine/gfx/effects/kernels.h"
#include "engine/gfx/effects/shader_library.h"
#include "engine/logger/logger_service.h"
#include "engine/resources/resource_registry.h"

namespace qor::compute {

ShaderLibrary::ShaderLibrary() {
  // The kernels that the engine's shader sources name.
  gfx::registerEffectKernels();
  // A source comes from the bundle through the resource registry; while it
  // loads there is none yet. A bundle without the file (or an engine
  // without a bundle) falls back to the engine's own sources, which are
  // built into the program.
  auto loader = [this](const std::string& location) -> std::optional<std::string> {
    const resource::Resource source = services_->get<resource::ResourceRegistry>().getResource(
        *services_, location, resource::ResourceLifetime::Persistent, false);
    if (source.state == resource::ResourceState::Pending) return std::nullopt;
    if (source.state == resource::ResourceState::Ready && source.data) {
      auto data = source.data->getData();
      if (data && data->bytes) return std::string(reinterpret_cast<const char*>(data->bytes.get()), data->size);
    }
    return gfx::loadBuiltInShader(location);
  };
  auto logger = [this](int level, const std::string& message) {
    services_->get<logger::ILoggerService>().log(static_cast<logger::LogLevel>(level), message);
  };
  library_ = std::make_unique<gfx::ShaderLibrary>(std::move(loader), std::move(logger));
}

ShaderLibrary::~ShaderLibrary() = default;

std::optional<std::shared_ptr<const gfx::RuntimeEffect>> ShaderLibrary::getEffect(core::ServiceRegistry& services,
                                                                                   const std::string& name) {
  services_ = &services;
  auto effect = library_->getEffect(name);
  services_ = nullptr;
  return effect;
}

}  // namespace qor::compute
