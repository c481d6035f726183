// Block properties written through component reflection, by the names a
// property key resolves to.
#pragma once

#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/meta_any.h"
#include "engine/result/result.h"

namespace qor::operations {

// Writes `value` into the member `property` of the block's component
// `component` (the errors of component reflection unchanged), unless a
// document would not keep it ("BLOCK.PROPERTY_VALUE_OUT_OF_RANGE" naming
// `key`, see designblocks/base/stored_value_bounds.h); a block with
// synced properties records the write under `key`, and each synced block
// takes the same write. A scene's layout is switched as setSceneLayout
// switches it, with the stack of its pages. A block without the component
// is refused naming its type, and, where its fill, shape, blur or effects
// hold `key`, the block and method to use instead.
// Reads the member `property` of the block's component `component` (an
// owning copy), with the errors of component reflection; a block without
// the component whose fill, shape, blur or effects hold `key` hears so.
Result<ecs::MetaAny> getReflectedValue(core::ServiceRegistry& services, ecs::Entity block, const std::string& key,
                                       const std::string& component, const std::string& property);

Result<void> setReflectedValue(core::ServiceRegistry& services, ecs::Entity block, const std::string& key,
                               const std::string& component, const std::string& property, const ecs::MetaAny& value);

}  // namespace qor::operations
