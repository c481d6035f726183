// Feeds arbitrary bytes as scene and blocks archives to a running engine:
// to the loaders of archives held whole in memory, and, as an archive that
// arrives range by range, to the archival service, which reads and inflates
// it entry by entry. A scene that loads is drawn: its first page is exported
// as a small PNG, whose callback must run at most once. Built only with
// clang and libFuzzer (see scripts/fuzz.sh).
//
// With QOR_FUZZ_WRITE_SEEDS=<dir> in the environment the program instead
// writes archives of its own into <dir> as a starting corpus (a scene with
// an image saved on both roads, a blocks archive on both, and the scene
// document as a file for the zip tool to pack) and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/archives/archival_service.h"
#include "engine/archives/archive_load.h"
#include "engine/archives/archive_memory_load.h"
#include "engine/archives/archive_save.h"
#include "engine/archives/tests/test_zip_builder.h"
#include "engine/compute/offscreen_cpu_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/module_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/blocks/design/camera_block.h"
#include "engine/entities/entities_service.h"
#include "engine/export/image_export.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/export/export_options.h"
#include "engine/operations/block_lookup.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/buffer_uri.h"
#include "engine/resources/resource_registry.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/settings/settings_access.h"

namespace {

using namespace qor;

namespace db = designblocks;

class FuzzEngine {
 public:
  FuzzEngine() {
    engine_ = std::make_unique<QOREngine>(*services_, *modules_, std::make_shared<compute::OffscreenCPUContext>(64, 64),
                                          nullptr, takeEngineInstanceNumber());
    settings().archival.maxTotalSize = 64 << 20;
    settings().archival.maxEntrySize = 64 << 20;
  }

  core::ServiceRegistry& services() { return *services_; }
  settings::QORSettings& settings() {
    return settings::getSettings(services_->get<entities::MainEntitiesService>().registry);
  }
  void update() { engine_->update(); }

  // Drops every buffer and cached resource the last input left behind, so
  // that memory does not grow from input to input.
  void forgetBuffers() {
    services_->get<resource::BufferRegistry>().restoreBuffers({});
    services_->get<resource::ResourceRegistry>().clearFinishedResources();
  }

 private:
  std::unique_ptr<core::ServiceRegistry> services_ = std::make_unique<core::ServiceRegistry>();
  std::unique_ptr<core::ModuleRegistry> modules_ = std::make_unique<core::ModuleRegistry>();
  std::unique_ptr<QOREngine> engine_;
};

FuzzEngine& engine() {
  static FuzzEngine* fuzz = new FuzzEngine();  // lives as long as the process
  return *fuzz;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string textOf(const types::Data& data) {
  return data.size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data.bytes.get()), data.size);
}

// A scene with a page, a graphic with an image fill on a small PNG in a
// buffer and a text; returns the scene and the page.
std::pair<ecs::Entity, ecs::Entity> buildScene(FuzzEngine& fuzz) {
  auto& services = fuzz.services();
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto scene = db::DesignBlockActions::createBlock(services, "//velmar.qor/scene");
  const auto camera = db::DesignBlockActions::createBlock(services, db::kCameraBlockKey);
  (void)db::DesignBlockActions::addToParent(entities, camera, scene);
  const auto page = db::DesignBlockActions::createBlock(services, "//velmar.qor/page");
  (void)db::DesignBlockActions::addToParent(entities, page, scene);
  layout::setWidth(entities, page, 100.0f);
  layout::setHeight(entities, page, 80.0f);
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
      0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
      0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  auto& buffers = services.get<resource::BufferRegistry>();
  const std::uint32_t id = buffers.createBuffer();
  buffers.writeBuffer(id, [](resource::BufferBytes& bytes) { bytes.assign(std::begin(kPng), std::end(kPng)); });
  const auto graphic = db::DesignBlockActions::createBlock(services, "//velmar.qor/graphic");
  db::DesignBlockActions::setShape(entities, graphic,
                                   db::DesignBlockActions::createBlock(services, "//velmar.qor/shape/rect"), false);
  const auto fill = db::DesignBlockActions::createBlock(services, "//velmar.qor/fill/image");
  entities.registry.patch<db::ImageFill>(fill, [&](db::ImageFill& image) { image.imageFileURI = resource::bufferUri(id); });
  db::DesignBlockActions::setFill(entities, graphic, fill);
  (void)db::DesignBlockActions::addToParent(entities, graphic, page);
  const auto text = db::DesignBlockActions::createBlock(services, "//velmar.qor/text");
  (void)db::DesignBlockActions::addToParent(entities, text, page);
  fuzz.update();
  return {scene, page};
}

// An archive saved by the engine, or nothing when the save did not finish.
std::optional<std::string> saved(FuzzEngine& fuzz, const std::function<void(scene::archival::ArchiveCallback)>& save) {
  std::optional<std::string> bytes;
  save([&bytes](Result<types::Data> archive) {
    if (archive.hasValue()) bytes = textOf(archive.value());
  });
  for (int frame = 0; frame < 100 && !bytes; ++frame) fuzz.update();
  return bytes;
}

void writeSeeds(const std::string& dir) {
  auto& fuzz = engine();
  auto& services = fuzz.services();
  const auto [scene, page] = buildScene(fuzz);
  for (const bool service : {false, true}) {
    fuzz.settings().features.fileSystemUsageEnabled = service;
    const std::string road = service ? "service" : "direct";
    if (auto bytes = saved(fuzz, [&](auto done) { scene::archival::saveScene(services, scene, done); })) {
      writeFile(dir + "/scene-" + road + ".zip", *bytes);
    }
    if (auto bytes = saved(fuzz, [&](auto done) { scene::archival::saveEntities(services, {page}, done); })) {
      writeFile(dir + "/blocks-" + road + ".zip", *bytes);
    }
  }
  fuzz.settings().features.fileSystemUsageEnabled = false;
  serialize::CompressionOptions options;
  auto document = scene::SceneSerializationActions::saveSceneToString(services, scene, options, false);
  if (document.hasValue()) writeFile(dir + "/scene.scene", document.value());
}

// Loads the bytes as an archive that arrives range by range, through the
// archival service, for a bounded number of frames.
void loadStreamed(FuzzEngine& fuzz, const std::string& bytes, bool asScene) {
  static constexpr const char* kUrl = "https://archive.fuzz/streamed.zip";
  auto provider = std::make_shared<scene::archival::testing::TrickleProvider>(bytes);
  provider->automatic = true;
  auto& services = fuzz.services();
  services.get<resource::ResourceRegistry>().setResource(kUrl, scene::archival::testing::resourceOver(provider));
  fuzz.settings().features.fileSystemUsageEnabled = true;
  bool done = false;
  const auto uri = types::URI::fromString(kUrl).value();
  if (asScene) {
    scene::archival::loadScene(services, uri, [&done](Result<ecs::Entity>) { done = true; }, true);
  } else {
    scene::archival::loadEntities(services, uri, [&done](Result<std::vector<ecs::Entity>>) { done = true; });
  }
  for (int frame = 0; frame < 64 && !done; ++frame) fuzz.update();
  fuzz.settings().features.fileSystemUsageEnabled = false;
  // A request still running is dropped with the service's queue.
  services.get<scene::archival::ArchivalService>().queue().requests.clear();
  services.get<resource::ResourceRegistry>().removeResource(kUrl);
}

// Exports the root scene's first page as a 64 × 64 PNG, running frames
// until the export answers (it may wait for what the archive's images
// load). An export still waiting then answers when the next input's load
// replaces the scene; a second answer to one export stops the run.
void exportFirstPage(FuzzEngine& fuzz) {
  auto& services = fuzz.services();
  const auto pages = operations::getPages(services);
  if (pages.empty()) return;
  exports::ExportOptions options;
  options.useTargetSize = true;
  options.targetWidth = 64.0f;
  options.targetHeight = 64.0f;
  auto answers = std::make_shared<int>(0);
  exports::exportBlock(services, pages.front(), "image/png", options, [answers](QORResult<types::Data>) {
    if (++*answers > 1) __builtin_trap();
  });
  for (int frame = 0; frame < 64 && *answers == 0; ++frame) fuzz.update();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("QOR_FUZZ_WRITE_SEEDS")) {
    writeSeeds(dir);
    std::exit(0);
  }
  engine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& fuzz = engine();
  auto& services = fuzz.services();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const types::Data archive = scene::archival::testing::toData(bytes);
  if (scene::archival::detail::loadScene(services, archive, true).hasValue()) exportFirstPage(fuzz);
  fuzz.update();
  (void)scene::archival::detail::loadEntities(services, archive);
  fuzz.update();
  loadStreamed(fuzz, bytes, true);
  loadStreamed(fuzz, bytes, false);
  fuzz.forgetBuffers();
  return 0;
}
