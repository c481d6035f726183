// Reports the begin and end of every drag (an entity whose DragState is not
// Ended) as the editor actions "drag.begin" and "drag.end", with the blocks
// that take part and the pointer position; the end repeats the blocks of
// the begin. All begins of a pass go before its ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/entities/functional_system.h"

namespace qor::editor {

std::unique_ptr<entities::FunctionalSystem> createDragDispatchSystem(core::ServiceRegistry& services);
// {"blocks":[...],"x":<x>,"y":<y>}, the floats widened to double.
std::string makeDragActionArguments(float x, float y, const std::vector<std::uint32_t>& blocks);

}  // namespace qor::editor
