// Construction and disposal of the facade, engine creation and the
// reflection of the API enumerations.
#include <unicode/putil.h>

#include <atomic>
#include <mutex>
#include <exception>
#include <string>

#include "api/qor.h"
#include "api/qor_impl.h"
#include "api/qor_text_actions.h"
#include "engine/commands/editor_actions.h"
#include "engine/compute/compute_context.h"
#include "engine/compute/context_factory.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/action_registry.h"
#include "engine/core/engine_cleanup_service.h"
#include "engine/entities/entities_service.h"
#include "engine/layout/align_distribute.h"
#include "engine/logger/logger_service.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/types/component_values.h"
#include "engine/platform/platform_service.h"
#include "engine/reflection/meta_registration.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/settings/qor_settings.h"
#include "engine/settings/settings_access.h"
#include "engine/shells/audio_systems.h"
#include "engine/types/enums.h"
#include "engine/utils/heap_release.h"
#include "engine/utils/lifetime.h"

namespace qor {

namespace {

// Facades alive in this process.
std::atomic<std::int32_t> liveFacades{0};

constexpr const char* kIcuBundle = "bundle://velmar.dravik/icu";

void registerApiEnumerations() {
  using reflection::MetaEnum;
  MetaEnum<types::DesignUnit>("DesignUnit")
      .value<types::DesignUnit::Pixel>("Pixel")
      .value<types::DesignUnit::Millimeter>("Millimeter")
      .value<types::DesignUnit::Inch>("Inch");
  MetaEnum<types::FontUnit>("FontUnit").value<types::FontUnit::Pixel>("Pixel").value<types::FontUnit::Point>("Point");
  MetaEnum<types::HorizontalBlockAlignment>("HorizontalBlockAlignment")
      .value<types::HorizontalBlockAlignment::Left>("Left")
      .value<types::HorizontalBlockAlignment::Right>("Right")
      .value<types::HorizontalBlockAlignment::Center>("Center");
  MetaEnum<types::VerticalBlockAlignment>("VerticalBlockAlignment")
      .value<types::VerticalBlockAlignment::Top>("Top")
      .value<types::VerticalBlockAlignment::Bottom>("Bottom")
      .value<types::VerticalBlockAlignment::Center>("Center");
  MetaEnum<PositionMode>("PositionMode")
      .value<PositionMode::Absolute>("Absolute")
      .value<PositionMode::Percent>("Percent")
      .value<PositionMode::Auto>("Auto");
  MetaEnum<SizeMode>("SizeMode")
      .value<SizeMode::Absolute>("Absolute")
      .value<SizeMode::Percent>("Percent")
      .value<SizeMode::Auto>("Auto");
  MetaEnum<GradientType>("GradientType")
      .value<GradientType::Linear>("Linear")
      .value<GradientType::Radial>("Radial")
      .value<GradientType::Conical>("Conical");
}

// Points ICU at the data bundle below the settings' base path. ICU's data
// directory belongs to the process and ICU does not allow setting it while
// another thread uses ICU, so the first engine whose base path resolves sets
// it, once; later engines (on any thread) leave it as it is. A base path that
// cannot be resolved leaves ICU's data directory as it was.
void setIcuDataDirectory(core::ServiceRegistry& services, const std::string& basePath) {
  static std::mutex mutex;
  static bool set = false;
  const std::scoped_lock lock(mutex);
  if (set) return;
  auto path = services.get<platform::IPlatformService>().getLocalPath(kIcuBundle, basePath);
  if (!path.hasValue()) return;
  u_setDataDirectory(path.value().c_str());
  set = true;
}

// Announces every entity of the registry as destroyed (last to first),
// then clears the registry.
void clearEntities(entities::BaseEntitiesService& service, ecs::Registry& registry) {
  auto& signal = service.getEntityDestroyedSignal();
  const auto alive = registry.entities();
  const std::vector<ecs::Entity> entities(alive.begin(), alive.end());
  for (auto it = entities.rbegin(); it != entities.rend(); ++it) signal.publish(entities::EntityDestroyedEvent{*it});
  registry.clear();
}

}  // namespace

QOR::QOR(std::shared_ptr<compute::IComputeContext> computeContext, std::shared_ptr<audio::AudioContext> audioContext,
         const settings::QORSettings& settings)
    : impl_(std::make_unique<Impl>()) {
  liveFacades.fetch_add(1);
  try {
    impl_->instanceNumber = takeEngineInstanceNumber();
    impl_->engine = std::make_shared<QOREngine>(impl_->services, impl_->modules, computeContext, audioContext,
                                                impl_->instanceNumber);
    auto& services = impl_->services;

    auto& registry = services.get<entities::MainEntitiesService>().registry;
    settings::getSettings(registry) = settings;
    settings::notifySettingsChanged(registry);

    setIcuDataDirectory(services, settings.basePath);
    registerApiEnumerations();

    auto& spotColors = services.get<scene::SpotColorRegistry>();
    spotColors.setRGBApproximation("CutContour", types::RGBColor{1.0f, 0.2f, 221.0f / 255.0f});
    spotColors.setRGBApproximation("PerfCutContour", types::RGBColor{0.0f, 216.0f / 255.0f, 164.0f / 255.0f});

    addDefaultAssetSources();

    auto& actions = services.add(std::make_unique<core::ActionRegistry>());
    editor::registerBuiltInActions(actions);
    registerTextActions(*this, actions);
  } catch (...) {
    if (impl_->engine) impl_->engine->getLifeTime().dispose();
    liveFacades.fetch_sub(1);
    throw;
  }
}

QOR::~QOR() {
  if (!impl_) return;
  auto& services = impl_->services;
  if (auto* actions = services.getService<core::ActionRegistry>()) actions->reset();
  if (impl_->engine && impl_->engine.use_count() >= 2) {
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      logger->log(logger::LogLevel::Warning,
                  "QOR API object destroyed, but someone is still keeping an internal reference of DRAVIK");
    }
  }
  if (impl_->engine) impl_->engine->getLifeTime().dispose();
  if (auto* sceneEntities = services.getService<entities::SceneEntitiesService>()) {
    clearEntities(*sceneEntities, sceneEntities->registry);
  }
  if (auto* mainEntities = services.getService<entities::MainEntitiesService>()) {
    clearEntities(*mainEntities, mainEntities->registry);
  }
  if (auto* cleanup = services.getService<core::EngineCleanupService>()) cleanup->runCleanups();
  if (liveFacades.fetch_sub(1) == 1) impl_->modules.reset();
  const utils::HeapGrowthMark heapAtStart = impl_->heapAtStart;
  impl_.reset();
  // An engine that held a large scene leaves its memory free in the
  // allocator's heap: give it back, so that the host's resident size falls.
  heapAtStart.releaseFreeHeapIfGrown();
}

QORResult<std::unique_ptr<QOR>> QOR::createEngine(compute::ContextType contextType, std::any contextArguments,
                                                  audio::AudioContextType /*audioContextType*/,
                                                  const settings::QORSettings& settings) {
  auto context = compute::createContext(contextType, contextArguments);
  if (!context.hasValue()) {
    Error error = makeError(ErrorId::ENCODE_CONTEXT_RENDER_CREATE_FAILED);
    error.appendCause(context.error());
    return error;
  }
  // The audio graph is not part of this build: the context only stands for
  // it, whatever the requested type.
  auto audioContext = std::make_shared<audio::AudioContext>();
  return std::make_unique<QOR>(context.value(), std::move(audioContext), settings);
}

}  // namespace qor
