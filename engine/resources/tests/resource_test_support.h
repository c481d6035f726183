// The services the resource registry and its loaders use, registered as the
// engine does, plus helpers to fill buffers and wait for loads.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/logger/logger_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/fetch_async_service.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/uri_resolver_service.h"
#include "engine/settings/settings_access.h"

namespace qor::resource::testing {

// Scene passes that run nothing and answer the resource watchdog's question
// with `referenced`.
class ReferencingScenePasses final : public entities::ScenePasses {
 public:
  using Referenced = std::function<std::optional<std::unordered_set<std::string>>(core::ServiceRegistry&)>;
  // The callback must not be empty, since calling an empty std::function throws.
  explicit ReferencingScenePasses(Referenced referenced) : referenced_(std::move(referenced)) {}
  // Reports success without running a system, and ignores force.
  Result<entities::UpToDate> bringUpToDate(core::ServiceRegistry& /*services*/, bool /*force*/) override {
    return witness();
  }
  Result<entities::UpToDate> runEverySystem(core::ServiceRegistry& /*services*/) override { return witness(); }
  Result<entities::UpToDate> runOffscreenPass(core::ServiceRegistry& /*services*/,
                                              const entities::FrameRequest& /*request*/) override {
    return witness();
  }
  void drawFrame(core::ServiceRegistry& /*services*/, const entities::FrameRequest& /*request*/) override {}
  const entities::FrameRequest* offscreenRequest() const override { return nullptr; }
  // Answers that something has changed, so a caller cannot skip work on the strength of this stub.
  Result<bool> unchangedSince(core::ServiceRegistry& /*services*/, const entities::ChangeCounts& /*then*/) override {
    return false;
  }
  std::optional<std::unordered_set<std::string>> referencedResources(core::ServiceRegistry& services) override {
    // The callback runs on every call and nothing is cached, so a counter inside it gives the
    // exact number of questions.
    return referenced_(services);
  }

 private:
  Referenced referenced_;
};

class QuietLogger : public logger::ILoggerService {
 public:
  void write(logger::LogLevel, const std::string&) override {}
};

struct ResourceServices {
  ResourceServices() {
    // Proxy settings of the machine would otherwise redirect the fetches a test makes. They are
    // cleared before the fetch service is created, for the whole process, and are not restored.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      ::unsetenv(name);
    }
    // The logger has to come first, because the fetch service below is constructed with a
    // reference to it.
    logger = &services.add<logger::ILoggerService>(std::make_unique<QuietLogger>());
    main = &services.add(std::make_unique<entities::MainEntitiesService>());
    scene = &services.add(std::make_unique<entities::SceneEntitiesService>());
    fetch = &services.add(std::make_unique<fetch::FetchAsyncService>(*logger));
    resolver = &services.add(std::make_unique<uriresolver::URIResolverService>());
    registry = &services.add(std::make_unique<ResourceRegistry>());
    buffers = &services.add(std::make_unique<BufferRegistry>());
  }

  // Returns a reference into the main entity registry, so a test can change a setting in place.
  settings::QORSettings& settings() { return settings::getSettings(main->registry); }

  std::uint32_t bufferWith(const std::string& bytes) {
    const std::uint32_t id = buffers->createBuffer();
    write(id, bytes);
    return id;
  }
  void write(std::uint32_t id, const std::string& bytes) {
    // Assign replaces the whole content, so a second write does not append to the first.
    buffers->writeBuffer(id, [&](BufferBytes& target) { target.assign(bytes.begin(), bytes.end()); });
  }

  // Runs updatePendingResources until `uri` has no pending entry.
  Resource waitFor(const std::string& uri, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      // The wait has to drive the loads itself: without this call, nothing in the loop would move
      // a pending entry on.
      registry->updatePendingResources(services);
      const Resource* entry = registry->findResource(uri);
      // A missing entry ends the wait as well, since there is nothing left to wait for.
      if (entry == nullptr || entry->state != ResourceState::Pending) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Looked up again because the loop may also end at the deadline. The result is then still
    // Pending, so callers should check its state; without an entry they get a default Resource. It
    // is a copy and does not depend on the entry staying in the registry.
    const Resource* entry = registry->findResource(uri);
    return entry != nullptr ? *entry : Resource{};
  }

  // Owns every service. The pointers below are plain views into it, set by the constructor, and
  // must not be deleted or used after this object is gone.
  core::ServiceRegistry services;
  logger::ILoggerService* logger = nullptr;
  entities::MainEntitiesService* main = nullptr;
  entities::SceneEntitiesService* scene = nullptr;
  fetch::FetchAsyncService* fetch = nullptr;
  uriresolver::URIResolverService* resolver = nullptr;
  ResourceRegistry* registry = nullptr;
  BufferRegistry* buffers = nullptr;
};

// Gives an empty string for missing data and for data that cannot be read, so an empty result
// alone does not tell these apart from a resource of zero bytes.
inline std::string textOf(const Resource& resource) {
  if (!resource.data) return {};
  auto data = resource.data->getData();
  if (!data.hasValue()) return {};
  // The length is passed explicitly, so zero bytes inside the data are kept and no terminator is
  // needed.
  return std::string(reinterpret_cast<const char*>(data->bytes.get()), data->size);
}

// The URI of a registered memory buffer.
inline std::string bufferUri(std::uint32_t id) { return "buffer://" + std::to_string(id); }

}  // namespace qor::resource::testing
