/*
 * Finds the component types that reach a base type and has each one's reflected function connect
 * the system to that component.
 */
#include "engine/entities/system_update_dependencies.h"

#include <array>
#include <string>

#include "engine/result/result.h"
#include "engine/utils/abort.h"

namespace qor::entities::detail {

namespace {

constexpr int kMaxBaseSteps = 32;

Result<ecs::MetaFuncHandle> findFunction(const ecs::MetaTypeHandle& type, ecs::IdType id) {
  ecs::MetaFuncHandle func = type.func(id);
  if (!func) return makeError(ErrorId::UTILS_META_TYPE_FUNCTION_UNKNOWN);
  return func;
}

Error invokeFailed(const ecs::MetaFuncHandle& func) {
  std::string name = "<unknown>";
  if (auto custom = func.custom()) {
    auto it = custom->find("name");
    if (it != custom->end()) {
      // The placeholder stays when there is no custom data, no name entry, or one that is not a
      // string.
      if (const auto* text = it->second.tryCast<std::string>()) name = *text;
    }
  }
  return makeError(ErrorId::UTILS_META_TYPE_INVOKE_FAILED, {{"name", name}});
}

}  // namespace

std::vector<ecs::MetaTypeHandle> typesDerivedFrom(const ecs::MetaTypeHandle& base) {
  return ecs::MetaContext::typesReachingBase(base, kMaxBaseSteps);
}

void addDependenciesThroughReflection(ISystem& system, EntitiesService<TSceneRegistry>& scene,
                                      const ecs::MetaTypeHandle& base, ecs::IdType function) {
  // If no type reaches the base, nothing is connected and the system does not become a run-once
  // system.
  for (const ecs::MetaTypeHandle& type : typesDerivedFrom(base)) {
    // Reading the function out of a failed look-up ends the process.
    const ecs::MetaFuncHandle func = findFunction(type, function).value();
    // The functions are registered as static ones, so the instance stays empty.
    ecs::MetaAny instance;
    // Passed by reference, because the connections must reach the caller's own system.
    std::array<ecs::MetaAny, 2> args{ecs::MetaAny::ref(scene), ecs::MetaAny::ref(system)};
    const ecs::MetaAny result = func.invoke(instance, std::span<ecs::MetaAny>(args));
    // The registered functions return void, yet an empty result still counts as a failed call.
    if (!result) {
      utils::abortWithMessage("{}: {}", "System update dependency update failed.", invokeFailed(func).getMessage());
    }
  }
}

}  // namespace qor::entities::detail
