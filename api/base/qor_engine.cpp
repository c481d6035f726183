// Construction and disposal of the facade, engine creation and the
// reflection of the API enumerations.
#include <atomic>
#include <exception>
#include <mutex>
#include <string>

#include "api/qor.h"
#include "api/base/qor_impl.h"
#include "api/appearance/qor_appearance_actions.h"
#include "api/blocks/qor_lifecycle_actions.h"
#include "api/text/qor_text_actions.h"
#include "api/playback/qor_timeline_actions.h"
#include "engine/commands/editor_actions.h"
#include "engine/compute/context_factory.h"
#include "engine/core/action_registry.h"
#include "engine/layout/align_distribute.h"
#include "engine/logger/logger_service.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/meta_registration.h"
#include "engine/runtime/engine_actions.h"
#include "engine/runtime/engine_startup.h"
#include "engine/audio/audio_context.h"
#include "engine/utils/lifetime.h"

namespace qor {

namespace {

// Facades alive in this process.
std::atomic<std::int32_t> liveFacades{0};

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

    runtime::applyStartSettings(services, settings);
    // The enumerations belong to the process, and registering them again
    // changes nothing: its first engine registers them.
    static std::once_flag enumerationsRegistered;
    std::call_once(enumerationsRegistered, registerApiEnumerations);
    addDefaultAssetSources();

    auto& actions = services.add(std::make_unique<core::ActionRegistry>());
    editor::registerBuiltInActions(actions);
    registerAppearanceActions(*this, actions);
    registerTextActions(*this, actions);
    registerTimelineActions(*this, actions);
    registerLifecycleActions(*this, actions);
    runtime::registerEngineActions(actions, services);
    actions.markCurrentAsDefaults();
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
  runtime::clearEngineRegistries(services);
  if (liveFacades.fetch_sub(1) == 1) impl_->modules.reset();
  const utils::HeapGrowthMark heapAtStart = impl_->heapAtStart;
  impl_.reset();
  // An engine that held a large scene leaves its memory free in the
  // allocator's heap: give it back, so that the host's resident size falls.
  heapAtStart.releaseFreeHeapIfGrown();
}

QORResult<std::unique_ptr<QOR>> QOR::createEngine(compute::ContextType contextType, std::any contextArguments,
                                                  audio::AudioContextType audioContextType,
                                                  const settings::QORSettings& settings) {
  // Refused before anything is made.
  if (auto refused = runtime::refusedStartSettings(settings)) return std::move(*refused);
  auto context = compute::createContext(contextType, contextArguments);
  if (!context.hasValue()) {
    Error error = makeError(ErrorId::ENCODE_CONTEXT_RENDER_CREATE_FAILED);
    error.appendCause(context.error());
    return error;
  }
  auto audioContext = std::make_shared<audio::AudioContext>(audioContextType);
  return std::make_unique<QOR>(context.value(), std::move(audioContext), settings);
}

}  // namespace qor
