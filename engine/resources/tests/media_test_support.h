// Services for the media caches with a logger that keeps its lines, and
// helpers that put ready resources of given bytes into the registry.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/logger/logger_service.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/fetch_async_service.h"
#include "engine/resources/image_cache.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/shader_library_service.h"
#include "engine/resources/typeface_cache.h"
#include "engine/resources/uri_resolver_service.h"
#include "engine/settings/settings_access.h"

namespace qor::compute::testing {

// Sets up a complete set of media services for one test and fills its registry directly, so images
// load without any fetch. The MediaServices constructor registers the services and keeps plain
// pointers to those that tests inspect. Tests then store bytes, often made by pngOf, through
// putReady, request images through the services, and check the caches, the registry entries and
// the recorded log lines.
class RecordingLogger : public logger::ILoggerService {
 public:
  void write(logger::LogLevel level, const std::string& line) override { lines.emplace_back(level, line); }
  // The level must match exactly, but the text may be any part of a line, so a test can name just
  // the fixed part of a message.
  bool saw(logger::LogLevel level, const std::string& text) const {
    for (const auto& [l, line] : lines) {
      if (l == level && line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Kept in order of arrival; a test can compare the count before and after a request to show that
  // nothing more was logged.
  std::vector<std::pair<logger::LogLevel, std::string>> lines;
};

struct MediaServices {
  MediaServices() {
    // Comes first because the fetch service below is built with a reference to this logger.
    logger = &services.add<logger::ILoggerService>(std::make_unique<RecordingLogger>());
    main = &services.add(std::make_unique<entities::MainEntitiesService>());
    services.add(std::make_unique<entities::SceneEntitiesService>());
    services.add(std::make_unique<fetch::FetchAsyncService>(*logger));
    services.add(std::make_unique<uriresolver::URIResolverService>());
    registry = &services.add(std::make_unique<resource::ResourceRegistry>());
    services.add(std::make_unique<resource::BufferRegistry>());
    images = &services.add(std::make_unique<ImageCache>());
    typefaces = &services.add(std::make_unique<SkTypefaceCache>());
    shaders = &services.add(std::make_unique<ShaderLibrary>());
  }

  settings::QORSettings& settings() { return settings::getSettings(main->registry); }
  // The downcast holds because the constructor registers a RecordingLogger and stores its address
  // here.
  RecordingLogger& log() { return static_cast<RecordingLogger&>(*logger); }

  void putReady(const std::string& uri, const std::vector<std::uint8_t>& bytes, types::MimeType type) {
    auto copy = std::make_unique<std::byte[]>(bytes.size());
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    resource::Resource entry;
    entry.state = resource::ResourceState::Ready;
    entry.mimeType = type;
    entry.data = std::make_shared<MemoryDataProvider>(types::Data(std::move(copy), std::uint32_t(bytes.size())));
    registry->setResource(uri, entry);
  }
  // A default Resource is in the Pending state and has no data; a later putReady for the same URI
  // makes it loadable.
  void putPending(const std::string& uri) { registry->setResource(uri, resource::Resource{}); }

  core::ServiceRegistry services;
  // These pointers don't own anything: the objects belong to the registry above and are reached
  // only while it lives.
  logger::ILoggerService* logger = nullptr;
  entities::MainEntitiesService* main = nullptr;
  resource::ResourceRegistry* registry = nullptr;
  ImageCache* images = nullptr;
  SkTypefaceCache* typefaces = nullptr;
  ShaderLibrary* shaders = nullptr;
};

// A PNG file of one opaque colour.
inline std::vector<std::uint8_t> pngOf(int width, int height) {
  // The cast comes first so that the whole product is computed as size_t; 30 by 20 pixels give
  // 2400 bytes.
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  // Each step writes one RGBA pixel. With alpha 255, premultiplying changes nothing, so tests can
  // expect 0xffc8280a even after scaling.
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 200;
    pixels[i + 1] = 40;
    pixels[i + 2] = 10;
    pixels[i + 3] = 255;
  }
  const gfx::Pixmap pixmap(gfx::ImageInfo::make(width, height, gfx::ColorType::RGBA8888, gfx::AlphaType::Opaque),
                           pixels.data(), std::size_t(width) * 4);
  return *gfx::encodePng(pixmap, 1);
}

}  // namespace qor::compute::testing
