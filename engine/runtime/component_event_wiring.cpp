#include "engine/runtime/component_event_wiring.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/ecs/meta_handles.h"
#include "engine/entities/connection_disposable.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/entities/system_update_dependencies.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_reflection.h"
#include "engine/utils/abort.h"
#include "engine/utils/lifetime.h"

namespace qor::runtime {
namespace {

// The reflected event-wiring function of `type`. A type without one ends the
// process with the failed look-up's message (the error is made only then:
// an engine wires dozens of types as it starts).
ecs::MetaFuncHandle eventWiringOf(const ecs::MetaTypeHandle& type) {
  if (ecs::MetaFuncHandle func = type.func(reflection::component_functions::registerComponentEvents)) return func;
  const Result<ecs::MetaFuncHandle> missing = makeError(ErrorId::UTILS_META_TYPE_FUNCTION_UNKNOWN);
  return missing.value();
}

// Connects the change events of every reflected props type derived from
// BaseDesignBlockProps through its reflected event-wiring function.
void wireReflectedPropsTypes(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                             events::EventDispatcherService& dispatchers) {
  // Every type's connections join the lifetime's newest list, each type's
  // newest first.
  const std::function<void(const std::vector<ecs::Connection>&)> sink = [&lifetime](const std::vector<ecs::Connection>& connections) {
    std::vector<ecs::Connection>& held = entities::newestConnections(lifetime).connections;
    held.insert(held.end(), connections.rbegin(), connections.rend());
  };
  const ecs::MetaTypeHandle base = ecs::MetaContext::resolve<designblocks::BaseDesignBlockProps>();
  for (const ecs::MetaTypeHandle& type : entities::detail::typesDerivedFrom(base)) {
    const ecs::MetaFuncHandle func = eventWiringOf(type);
    ecs::MetaAny instance;
    std::array<ecs::MetaAny, 3> args{ecs::MetaAny::ref(scene), ecs::MetaAny::ref(dispatchers),
                                     ecs::MetaAny::ref(sink)};
    if (!func.invoke(instance, std::span<ecs::MetaAny>(args))) {
      std::string name = "<unknown>";
      if (auto custom = func.custom()) {
        auto it = custom->find("name");
        if (it != custom->end()) {
          if (const auto* text = it->second.tryCast<std::string>()) name = *text;
        }
      }
      const Error error = makeError(ErrorId::UTILS_META_TYPE_INVOKE_FAILED, {{"name", name}});
      utils::abortWithMessage("{}: {}", "Component event registration failed.", error.getFullMessage());
    }
  }
}

}  // namespace

void wireSceneComponentEvents(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                              events::EventDispatcherService& dispatchers) {
  wireReflectedPropsTypes(lifetime, scene, dispatchers);
  wireBlockComponentEvents(lifetime, scene, dispatchers);
  wireStateComponentEvents(lifetime, scene, dispatchers);
  wirePlaybackComponentEvents(lifetime, scene, dispatchers);
}

}  // namespace qor::runtime
