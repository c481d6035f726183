/*
 * Reads or writes one member of a component known only by its reflection name. Both operations
 * check in the same order: the block is alive, the name resolves to a type, the block carries the
 * component. Only then do they invoke the type's registered get or patch function and hand the
 * member path to ReflectionUtils.
 */
#include "engine/reflection/component_reflection.h"

#include "engine/reflection/reflection_utils.h"

namespace qor::reflection::component_detail {

namespace {

std::int64_t entityNumber(ecs::Entity entity) { return static_cast<std::int64_t>(ecs::toIntegral(entity)); }

// Invokes `has` and reads its answer.
Result<bool> hasComponent(const MetaType& type, MetaAny& scene, ecs::Entity block) {
  QOR_TRY(MetaFunction has, type.getFunction(component_functions::has));
  QOR_TRY(MetaAny answer, has.invoke(MetaAny(), scene.asRef(), block));
  // An answer that cannot become a bool counts as "component absent", not as an error of its own.
  return answer.allowCast<bool>() && answer.cast<bool>();
}

}  // namespace

Result<MetaAny> getComponentValue(MetaAny scene, bool blockAlive, ecs::Entity block, std::string_view component,
                                  std::string_view memberPath) {
  // The header's templates work out blockAlive, because the scene is type-erased here and its
  // registry cannot be asked.
  if (!blockAlive) return makeError(ErrorId::UTILS_REFLECTION_BLOCK_NOT_VALID, {{"block", entityNumber(block)}});
  MetaType type = MetaType::fromName(component);
  if (!type) {
    return makeError(ErrorId::UTILS_REFLECTION_COMPONENT_NOT_REFLECTED,
                     {{"component", std::string(component)}, {"memberPath", std::string(memberPath)}});
  }
  // Tested before get, which answers an empty value for a block without the component, so that
  // case gets its own error.
  QOR_TRY(bool present, hasComponent(type, scene, block));
  if (!present) {
    return makeError(ErrorId::UTILS_REFLECTION_COMPONENT_NOT_SET,
                     {{"component", std::string(component)}, {"entity", entityNumber(block)}});
  }
  // A type without data has no get registered, so reading one passes the has test and finds no
  // function here.
  QOR_TRY(MetaFunction get, type.getFunction(component_functions::get));
  QOR_TRY(MetaAny copy, get.invoke(MetaAny(), scene.asRef(), block));
  return ReflectionUtils::getValueByKeyPath(memberPath, copy.asRef());
}

Result<void> setComponentValue(MetaAny scene, bool blockAlive, ecs::Entity block, std::string_view component,
                               std::string_view memberPath, const MetaAny& value,
                               const std::function<std::string()>& optionalType) {
  if (!blockAlive) return makeError(ErrorId::UTILS_REFLECTION_BLOCK_NOT_VALID, {{"block", entityNumber(block)}});
  MetaType type = MetaType::fromName(component);
  if (!type) return makeError(ErrorId::UTILS_REFLECTION_TYPE_NOT_REFLECTED, {{"component", std::string(component)}});
  QOR_TRY(bool present, hasComponent(type, scene, block));
  if (!present) {
    // optionalType is called on this path only, so callers may build the text lazily; an empty
    // function yields an empty string.
    return makeError(ErrorId::UTILS_REFLECTION_ENTITY_MISSING_COMPONENT,
                     {{"entity", entityNumber(block)},
                      {"optionalType", optionalType ? optionalType() : std::string()},
                      {"component", std::string(component)}});
  }
  QOR_TRY(MetaFunction patch, type.getFunction(component_functions::patch));
  Result<void> written;
  // Runs inside patch.invoke, while the captured locals are alive. The callback returns void, so
  // the outcome of the path write leaves through `written`. A component without data passes an
  // empty target.
  std::function<void(MetaAny)> write = [&](MetaAny target) {
    written = ReflectionUtils::setValueByKeyPath(memberPath, target.asRef(), value);
  };
  // A failed invocation is returned first; `written` counts only once patch has run.
  QOR_TRY_VOID(patch.invoke(MetaAny(), scene.asRef(), block, write));
  return written;
}

}  // namespace qor::reflection::component_detail
