/*
 * Keeps the process-wide list of reflection names and runs the registration groups. The helpers in
 * the header call claimReflectionName before they build a record, so a clash of identifiers ends
 * the process before the second type is registered.
 */
#include "engine/mainmodule/qorin_module_reflection.h"

#include <algorithm>
#include <mutex>

#include "engine/utils/abort.h"

namespace qor::mainmodule {
namespace {

struct NameList {
  std::mutex mutex;
  std::vector<std::string> names;
};

NameList& nameList() {
  static NameList list;
  return list;
}

}  // namespace

std::vector<std::string> reflectionNames() {
  NameList& list = nameList();
  // Held while the vector is copied, so a registration running at the same time cannot change it
  // midway.
  std::lock_guard lock(list.mutex);
  return list.names;
}

namespace reflection_detail {

void claimReflectionName(std::string_view name, const ecs::MetaTypeHandle& type) {
  const ecs::IdType id = ecs::hashName(name);
  const ecs::MetaTypeHandle holder = ecs::MetaContext::resolve(id);
  // No holder means the identifier is free; a holder equal to the type is a repeated registration
  // and passes.
  if (holder && holder != type) {
    utils::abortWithMessage(
        "Cannot register the type '{}' under the reflection name '{}': its identifier {:#010x} is already held by "
        "the type '{}'.",
        type.name(), name, id, holder.name());
  }
  NameList& list = nameList();
  std::lock_guard lock(list.mutex);
  // A later registration (another engine) finds its names present.
  if (std::find(list.names.begin(), list.names.end(), name) == list.names.end()) list.names.emplace_back(name);
}

}  // namespace reflection_detail

// The order of these calls sets the order of reflectionNames().
void registerReflection() {
  using namespace reflection_detail;
  registerEntityAndEditorRecords();
  registerInputAndTextRecords();
  registerAppearanceAndStrokeRecords();
  registerBlockScopes();
  registerGlobalScopes();
  registerElementCommandsAndEnumerations();
  registerFillSceneAndCameraProps();
  registerInAndOutAnimationProps();
  registerLoopAndTextAnimationProps();
}

}  // namespace qor::mainmodule
