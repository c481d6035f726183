// Feeds arbitrary bytes to the scene and block-set loaders of a running
// engine, which then updates; what loads is saved and the saved text must
// load again. Built only with clang and libFuzzer (see scripts/fuzz.sh).
//
// With QOR_FUZZ_WRITE_SEEDS=<dir> in the environment the program instead
// writes a few valid documents (a scene as plain JSON, in "QOR1" and "QOR2"
// form and as a raw zstd frame, and a block set plain and compressed) into
// <dir> as a starting corpus, and exits. scene_document.dict beside this file lists the tokens
// of such documents for libFuzzer's mutations.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/compression/compression_service.h"
#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/module_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/blocks/design/camera_block.h"
#include "engine/model/compute/blit_components.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/serialize/text_envelope.h"

namespace {

using qor::scene::SceneSerializationActions;

struct Engine {
  std::unique_ptr<qor::core::ServiceRegistry> services = std::make_unique<qor::core::ServiceRegistry>();
  std::unique_ptr<qor::core::ModuleRegistry> modules = std::make_unique<qor::core::ModuleRegistry>();
  std::unique_ptr<qor::QOREngine> engine;
  Engine() {
    engine = std::make_unique<qor::QOREngine>(*services, *modules, std::make_shared<qor::compute::DummyComputeContext>(),
                                              nullptr, qor::takeEngineInstanceNumber());
  }
};

Engine& engine() {
  static Engine* e = new Engine();  // lives as long as the process
  return *e;
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void writeSeeds(const std::string& dir) {
  namespace db = qor::designblocks;
  auto& services = *engine().services;
  auto& entities = services.get<qor::entities::SceneEntitiesService>();
  const auto scene = db::DesignBlockActions::createBlock(services, "//velmar.qor/scene");
  const auto camera = db::DesignBlockActions::createBlock(services, db::kCameraBlockKey);
  (void)db::DesignBlockActions::addToParent(entities, camera, scene);
  const auto page = db::DesignBlockActions::createBlock(services, "//velmar.qor/page");
  (void)db::DesignBlockActions::addToParent(entities, page, scene);
  qor::layout::setWidth(entities, page, 400.0f);
  qor::layout::setHeight(entities, page, 300.0f);
  const auto graphic = db::DesignBlockActions::createBlock(services, "//velmar.qor/graphic");
  db::DesignBlockActions::setShape(entities, graphic,
                                   db::DesignBlockActions::createBlock(services, "//velmar.qor/shape/star"), false);
  db::DesignBlockActions::setFill(entities, graphic,
                                  db::DesignBlockActions::createBlock(services, "//velmar.qor/fill/gradient/linear"));
  (void)db::DesignBlockActions::addToParent(entities, graphic, page);
  engine().engine->update();

  using qor::compression::CompressionFormat;
  auto save = [&](qor::serialize::CompressionOptions options) {
    auto text = SceneSerializationActions::saveSceneToString(services, qor::ecs::nullEntity, options, false);
    return text.hasValue() ? text.value() : std::string();
  };
  writeFile(dir + "/scene.json", save({}));
  writeFile(dir + "/scene.qor1", save({.format = CompressionFormat::None, .stringForm = true}));
  writeFile(dir + "/scene.qor2", save({.format = CompressionFormat::Zstd, .stringForm = true}));
  writeFile(dir + "/scene.zst", save({.format = CompressionFormat::Zstd, .stringForm = false}));
  auto blocks = SceneSerializationActions::saveBlocksToString(services, {page});
  if (!blocks.hasValue()) return;
  writeFile(dir + "/blocks.qor1", blocks.value());
  // The block set compressed, as the blocks door reads a "QOR2" text.
  const std::string& text = blocks.value();
  auto compressed = services.get<qor::compression::ICompressionService>().compress(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), {.format = CompressionFormat::Zstd});
  if (compressed.hasValue()) writeFile(dir + "/blocks.qor2", qor::serialize::encodeQOR2String(compressed.value()));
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
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto& services = *engine().services;
  // Every input goes to both loaders: a scene document that loads is also a
  // malformed block set, and the other way round.
  const auto scene = SceneSerializationActions::loadSceneFromString(services, text, std::nullopt, true);
  engine().engine->update();
  if (scene.hasValue()) {
    // A scene that loaded saves, and what it saved loads.
    const auto saved = SceneSerializationActions::saveSceneToString(services, scene.value(), {}, false);
    if (!saved.hasValue()) __builtin_trap();
    if (!SceneSerializationActions::loadSceneFromString(services, saved.value(), std::nullopt, true).hasValue()) {
      __builtin_trap();
    }
    engine().engine->update();
  }
  const auto blocks = SceneSerializationActions::loadBlocksFromString(services, text, std::nullopt);
  engine().engine->update();
  if (blocks.hasValue()) {
    // The same for blocks; none of them stays for the next input.
    const auto saved = SceneSerializationActions::saveBlocksToString(services, blocks.value());
    if (!saved.hasValue()) __builtin_trap();
    const auto again = SceneSerializationActions::loadBlocksFromString(services, saved.value(), std::nullopt);
    if (!again.hasValue() || again.value().size() != blocks.value().size()) __builtin_trap();
    for (const auto& made : {blocks.value(), again.value()}) {
      for (const auto block : made) (void)qor::designblocks::DesignBlockActions::destroyBlock(services, block);
    }
    engine().engine->update();
  }
  return 0;
}
