// Feeds arbitrary bytes, up to the caption file limit of 4 MiB, as a loaded
// subtitle resource to a running engine's caption import: decoding, the
// SubRip/WebVTT parser, the cue and text limits and the caption blocks it
// makes, which one engine update runs over (a few hundred of them at most)
// before they are destroyed.
// Built only with clang and libFuzzer (see scripts/fuzz.sh).
//
// The first byte picks the resource's MIME type (its value modulo 3) and,
// from its other bits, smaller limits of cues and text length, so that the
// refusals are reached by small inputs too; the rest is the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/module_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/operations/caption_import.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/resource.h"
#include "engine/runtime/engine.h"
#include "engine/settings/settings_access.h"

namespace {

using namespace qor;

class CaptionEngine {
 public:
  CaptionEngine() {
    engine_ = std::make_unique<QOREngine>(*services_, *modules_, std::make_shared<compute::DummyComputeContext>(),
                                          nullptr, takeEngineInstanceNumber());
  }
  core::ServiceRegistry& services() { return *services_; }
  settings::QORSettings& settings() {
    return settings::getSettings(services_->get<entities::MainEntitiesService>().registry);
  }
  void update() { engine_->update(); }

 private:
  std::unique_ptr<core::ServiceRegistry> services_ = std::make_unique<core::ServiceRegistry>();
  std::unique_ptr<core::ModuleRegistry> modules_ = std::make_unique<core::ModuleRegistry>();
  std::unique_ptr<QOREngine> engine_;
};

// The most caption blocks an engine update runs over before they go.
constexpr std::size_t kUpdatedImport = 256;

CaptionEngine& engine() {
  static CaptionEngine* fuzz = new CaptionEngine();  // lives as long as the process
  return *fuzz;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size - 1 > operations::kMaxCaptionFileBytes) return 0;
  auto& fuzz = engine();
  auto& services = fuzz.services();
  const std::uint8_t choice = data[0];
  static const types::MimeType kTypes[] = {types::MimeType::SubRip, types::MimeType::TextVtt,
                                           types::mimeTypeFromString("text/srt").value_or(types::MimeType::SubRip)};
  fuzz.settings().captions.maxCues = (choice & 0x10) != 0 ? 16 : settings::defaultSettings.captions.maxCues;
  fuzz.settings().text.maxLength = (choice & 0x20) != 0 ? 64 : settings::defaultSettings.text.maxLength;

  resource::Resource file;
  file.state = resource::ResourceState::Ready;
  file.mimeType = kTypes[choice % 3];
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(data + 1, data + size);
  file.data = std::make_shared<compute::MemoryDataProvider>(bytes, bytes->data(), bytes->size());
  auto made = operations::createCaptionBlocksFromResource(services, file, "fuzz://captions");
  if (!made.hasValue()) return 0;

  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto& limits = fuzz.settings();
  if (made.value().empty() || made.value().size() > std::size_t(limits.captions.maxCues)) __builtin_trap();
  for (const ecs::Entity caption : made.value()) {
    const auto* offset = registry.tryGet<designblocks::TimeOffset>(caption);
    const auto* duration = registry.tryGet<designblocks::Duration>(caption);
    const auto* text = registry.tryGet<designblocks::Text>(caption);
    if (offset == nullptr || duration == nullptr || text == nullptr) __builtin_trap();
    if (!std::isfinite(offset->value) || !std::isfinite(duration->value) || duration->value < 0.0) __builtin_trap();
    if (text->text.size() > std::size_t(limits.text.maxLength)) __builtin_trap();
  }
  // The blocks' systems run over an import of a few hundred blocks; then
  // they go in one destroy of a page that holds them (destroying each alone
  // would walk every render block of the scene once per block).
  const ecs::Entity holder = designblocks::DesignBlockActions::createBlock(services, "//velmar.qor/page");
  auto& entities = services.get<entities::SceneEntitiesService>();
  for (const ecs::Entity caption : made.value()) {
    if (!designblocks::DesignBlockActions::addToParent(entities, caption, holder).hasValue()) __builtin_trap();
  }
  if (made.value().size() <= kUpdatedImport) fuzz.update();
  (void)designblocks::DesignBlockActions::destroyBlock(services, holder);
  fuzz.update();
  return 0;
}
