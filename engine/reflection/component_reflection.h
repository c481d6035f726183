// Per-component reflection operations and access to component values by
// reflection name and member path.
//
// Every reflected component type carries static functions, found by the
// identifiers below, through which generic code reads, writes and tests a
// component without naming its type. `registerComponentAccess` registers the
// first four (get, patch, set, has); MetaComponent (component_registration.h)
// registers the whole set. The entity services are template
// parameters: each exposes its entity registry as the member `registry`.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "engine/ecs/entity.h"
#include "engine/ecs/meta_factory.h"
#include "engine/entities/system_function_ids.h"
#include "engine/reflection/meta_type.h"
#include "engine/result/result.h"

namespace qor::reflection {

// Identifiers of the per-component functions. They are fixed numbers, part
// of the records' interface, not hashes of the names beside them.
namespace component_functions {
// copyComponent(scene service&, Entity) -> an owning copy of the entity's
// component.
inline constexpr HashedString get = HashedString::withFixedId("copyComponent", 0x7ee76abcu);
// patchComponent(scene service&, Entity, std::function<void(MetaAny)>):
// calls the function with a writable view of the component, then publishes
// the storage's update signal.
inline constexpr HashedString patch = HashedString::withFixedId("patchComponent", 0xe90ee62eu);
// setComponent(main service&, Entity, T): stores or replaces the component.
inline constexpr HashedString set = HashedString::withFixedId("setComponent", 0xa25ea3a6u);
// hasComponent(scene service&, Entity) -> bool, without creating a storage.
inline constexpr HashedString has = HashedString::withFixedId("hasComponent", 0x6b223ac0u);
// The two update-dependency functions; their ids belong to the entity
// services' systems.
using entities::system_functions::addSystemUpdateDependency;
using entities::system_functions::addSystemUpdateDependencyNonGenerated;
inline constexpr HashedString registerComponentEvents =
    HashedString::withFixedId("connectDispatcherEvents", 0x32898c31u);
inline constexpr HashedString addComponentUpdatedEventCallback =
    HashedString::withFixedId("addComponentUpdatedEventCallback", 0x827df9c0u);
inline constexpr HashedString addComponentUpdatedImmediateEventCallback =
    HashedString::withFixedId("addComponentUpdatedImmediateEventCallback", 0x22400af1u);
}  // namespace component_functions

namespace component_access_detail {
template <typename T, typename MainService>
MetaAny setComponent(MainService& main, ecs::Entity entity, T value) {
  if (!main.registry.valid(entity)) return {};
  if constexpr (!std::is_empty_v<T>) {
    main.registry.template emplaceOrReplace<T>(entity, std::move(value));
  } else {
    main.registry.template emplaceOrReplace<T>(entity);
  }
  return MetaAny::makeVoid();
}

// setComponent's entry as a registered function: binds the main service,
// the entity and the value in this order as every registered function's
// arguments are bound (ecs::meta_detail::ArgBinder), without the generic
// binding code, which each component type compiled again for its own
// signature.
template <typename T, typename MainService>
MetaAny setComponentEntry(MetaAny&, std::span<MetaAny> args) {
  if (args.size() != 3) return {};
  ecs::meta_detail::ArgBinder<MainService&> main;
  ecs::meta_detail::ArgBinder<ecs::Entity> entity;
  ecs::meta_detail::ArgBinder<T> value;
  if (!(main.bind(args[0]) && entity.bind(args[1]) && value.bind(args[2]))) return {};
  return MetaAny(setComponent<T, MainService>(main.get(), entity.get(), value.get()));
}
}  // namespace component_access_detail

// Registers get (only for a type with data), patch, set and has of the
// component T on its factory, in this order: get, patch and has as plain
// function pointers, so that their binding code is shared by every component
// type, set (whose value parameter is T) through setComponentEntry.
// Arguments that do not bind, a read-only view of a service included, make a
// function answer an empty value without doing anything. get and patch also answer an empty value
// for an entity without T, patch for an empty function, and set for an
// entity that is not valid.
template <typename T, typename SceneService, typename MainService>
void registerComponentAccess(ecs::MetaFactory<T>& factory) {
  constexpr bool kHasData = !std::is_empty_v<T>;
  // Through the factory's type-independent half: get, patch and has have one
  // signature for every component type.
  ecs::meta_detail::FactoryCore& core = factory.core();
  if constexpr (kHasData) {
    core.addFunc(component_functions::get.value(), +[](SceneService& scene, ecs::Entity entity) -> MetaAny {
      const T* component = scene.registry.template tryGet<T>(entity);
      return component ? MetaAny(*component) : MetaAny();
    });
  }
  core.addFunc(component_functions::patch.value(),
               +[](SceneService& scene, ecs::Entity entity, std::function<void(MetaAny)> fn) -> MetaAny {
                 if (!fn) return {};
                 if constexpr (kHasData) {
                   if (!scene.registry.template tryGet<T>(entity)) return {};
                   scene.registry.template patch<T>(entity, [&fn](T& component) { fn(MetaAny::ref(component)); });
                 } else {
                   auto* storage = scene.registry.template findStorage<T>();
                   if (!storage || !storage->contains(entity)) return {};
                   fn(MetaAny());
                   storage->notifyUpdate(entity);
                 }
                 return MetaAny::makeVoid();
               });
  using SetCall = ecs::meta_detail::Invoker<MetaAny, std::tuple<MainService&, ecs::Entity, T>>;
  core.addFuncEntry(component_functions::set.value(), ecs::meta_detail::returnNode<MetaAny>(), SetCall::argNodes(),
                    &component_access_detail::setComponentEntry<T, MainService>);
  core.addFunc(component_functions::has.value(), +[](SceneService& scene, ecs::Entity entity) {
    const auto* storage = scene.registry.template findStorage<T>();
    return storage != nullptr && storage->contains(entity);
  });
}

namespace component_detail {
Result<MetaAny> getComponentValue(MetaAny scene, bool blockAlive, ecs::Entity block, std::string_view component,
                                  std::string_view memberPath);
Result<void> setComponentValue(MetaAny scene, bool blockAlive, ecs::Entity block, std::string_view component,
                               std::string_view memberPath, const MetaAny& value,
                               const std::function<std::string()>& optionalType);
}  // namespace component_detail

// Reads and writes one member of one component of a block of the scene
// registry, the component known by its reflection name and the member by a
// key path.
class ComponentReflectionUtils {
 public:
  // An owning copy of the member's value (of the whole component for an
  // empty member path).
  template <typename SceneService>
  static Result<MetaAny> getComponentValue(SceneService& scene, ecs::Entity block, std::string_view component,
                                           std::string_view memberPath) {
    return component_detail::getComponentValue(MetaAny::ref(scene), scene.registry.valid(block), block, component,
                                               memberPath);
  }

  // Writes the member through the component's patch function, so the
  // component's update signal is published (also when the key path fails).
  // A block without the component is refused naming the block's type as
  // `blockType` gives it (a blank, "of type", a blank and the type key in
  // double quotes; nothing without it): reflection knows no block types.
  template <typename SceneService>
  static Result<void> setComponentValue(SceneService& scene, ecs::Entity block, std::string_view component,
                                        std::string_view memberPath, const MetaAny& value,
                                        const std::function<std::string()>& blockType = {}) {
    return component_detail::setComponentValue(MetaAny::ref(scene), scene.registry.valid(block), block, component,
                                               memberPath, value, blockType);
  }
};

}  // namespace qor::reflection
