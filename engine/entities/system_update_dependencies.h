// Update dependencies declared for every reflected component type derived
// from a base props type, and the registration of the per-component
// dependency functions those declarations call.
#pragma once

#include "engine/ecs/meta_factory.h"
#include "engine/ecs/meta_handles.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system.h"
#include "engine/entities/system_function_ids.h"

namespace qor::entities {

namespace detail {

// The registered types whose chain of first bases reaches `base` within 32
// steps, in the order of the reflection context.
std::vector<ecs::MetaTypeHandle> typesDerivedFrom(const ecs::MetaTypeHandle& base);

// Invokes, for every type derived from `base`, its reflected function
// `function` with the scene entity service and the system. A missing
// function or a failed invocation ends the process.
void addDependenciesThroughReflection(ISystem& system, EntitiesService<TSceneRegistry>& scene,
                                      const ecs::MetaTypeHandle& base, ecs::IdType function);

}  // namespace detail

template <typename B>
void ISystem::addUpdateDependencyForBaseType(EntitiesService<TSceneRegistry>& scene) {
  detail::addDependenciesThroughReflection(*this, scene, ecs::MetaContext::resolve<B>(),
                                           system_functions::addSystemUpdateDependency);
}

template <typename B>
void ISystem::addUpdateCollectorDependencyForBaseType(EntitiesService<TSceneRegistry>& scene) {
  detail::addDependenciesThroughReflection(*this, scene, ecs::MetaContext::resolve<B>(),
                                           system_functions::addSystemUpdateDependency);
}

template <typename B>
void ISystem::addUpdateDependencyForBaseTypeNonGenerated(EntitiesService<TSceneRegistry>& scene) {
  detail::addDependenciesThroughReflection(*this, scene, ecs::MetaContext::resolve<B>(),
                                           system_functions::addSystemUpdateDependencyNonGenerated);
}

// The component's system-dependency wiring: makes the system depend on T in
// the scene registry.
template <typename T>
void addSystemUpdateDependency(EntitiesService<TSceneRegistry>& scene, ISystem& system) {
  system.addUpdateDependency<T>(scene);
}

// Registers both system-dependency functions of the component T on its
// reflection type, in this order: the generated one and the non-generated
// one. Both make the system depend on T in the scene registry.
template <typename T>
void registerSystemDependencyFunctions(ecs::MetaFactory<T>& factory) {
  ecs::meta_detail::FactoryCore& core = factory.core();
  core.stage(ecs::meta_detail::makeStaticFuncOf<&addSystemUpdateDependency<T>>(
      system_functions::addSystemUpdateDependency.value()));
  core.stage(ecs::meta_detail::makeStaticFuncOf<&addSystemUpdateDependency<T>>(
      system_functions::addSystemUpdateDependencyNonGenerated.value()));
}

}  // namespace qor::entities
