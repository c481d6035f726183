/*
 * Refuses stroke changes that would hide a line or shift it off its centre, and reads the registry
 * without changing it.
 */
#include "engine/designblocks/actions/line_stroke_rule.h"

#include <utility>

#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/line_shape_props.h"

namespace qor::designblocks {

std::optional<Error> lineStrokeRefusal(const ecs::Registry& registry, ecs::Entity block, const types::Stroke& next) {
  const auto* shape = std::as_const(registry).tryGet<DesignBlockShape>(block);
  // A missing shape, a dead shape entity and a shape other than a line all let the change through.
  if (shape == nullptr || !registry.valid(shape->value) || !registry.allOf<LineShape>(shape->value)) return {};
  // Tested first, so a stroke both disabled and off centre reports this reason.
  if (!next.enabled) {
    return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED,
                 {{"reason", "A line is drawn by its stroke, which stays enabled."}});
  }
  if (next.position != types::StrokePosition::Center) {
    return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED,
                 {{"reason", "A line is stroked on its centre: its stroke position stays \"Center\"."}});
  }
  return {};
}

}  // namespace qor::designblocks
