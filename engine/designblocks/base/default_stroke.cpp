/*
 * Sets up a plain disabled stroke and then swaps its fixed width for one worked out from the root
 * scene's unit and resolution, so the line is equally thick on paper whichever unit the scene
 * uses.
 */
#include "engine/designblocks/base/default_stroke.h"

#include <utility>

#include "engine/designblocks/base/design_block_utils.h"
#include "engine/model/designblocks/scene_props.h"

namespace qor::designblocks {

float defaultStrokeWidth(types::DesignUnit unit, float dpi) {
  const float resolution = usableDpi(dpi);
  float width = resolution / 25.4f * 0.8f;
  if (unit != types::DesignUnit::Pixel) {
    // Pixels divided by dots per inch give inches: at 300 dpi, 9.45 / 300 is about 0.0315, and
    // times 25.4 that is 0.8 again. Each unit other than Pixel and Inch is taken as millimetres.
    width = width / resolution;
    if (unit != types::DesignUnit::Inch) width = width * 25.4f;
  }
  return width;
}

types::Stroke createDefaultStroke(const SceneEntitiesService& entities) {
  types::Stroke stroke;
  stroke.enabled = false;
  stroke.color = types::makeSRGBColor(0.67f, 0.67f, 0.67f, 1.0f);
  // Stays in force only when no live root scene with props is found below.
  stroke.width = 4.0f;
  stroke.style = types::StrokeStyle::Solid;
  stroke.position = types::StrokePosition::Center;
  stroke.cornerGeometry = types::StrokeCornerGeometry::Miter;
  stroke.startCap = stroke.endCap = stroke.cap = stroke.dashStartCap = stroke.dashEndCap = types::StrokeCap::Butt;
  stroke.dashArray.clear();
  stroke.dashOffset = 0.0f;
  const Entity scene = DesignBlockUtils::findRootScene(entities);
  if (entities.registry.valid(scene)) {
    if (const auto* props = std::as_const(entities.registry).tryGet<SceneProps>(scene)) {
      stroke.width = defaultStrokeWidth(props->designUnit, props->dpi);
    }
  }
  return stroke;
}

}  // namespace qor::designblocks
