// The snap points of a page: its edges, centre lines and margins.
#include <vector>
#include <utility>

#include "engine/designblocks/blocks/decorations/page_margins.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_props.h"

namespace qor::designblocks {

void appendPageSnapPoints(glm::vec2 size, const glm::vec4& margin, const glm::mat4& transform,
                          std::vector<snapping::SnapPoint>& points) {
  auto map = [&transform](float x, float y) {
    const glm::vec4 p = transform * glm::vec4(x, y, 0.0f, 1.0f);
    return glm::vec2(p.x, p.y);
  };
  const glm::vec2 a = map(-margin.x, -margin.y);
  // The centre is taken from the size alone, so unequal margins do not move the centre lines.
  const glm::vec2 c = map(size.x * 0.5f, size.y * 0.5f);
  const glm::vec2 z = map(size.x + margin.z, size.y + margin.w);
  const glm::vec2 through[3] = {a, c, z};
  constexpr float kFractions[3] = {0.0f, 0.5f, 1.0f};
  for (int vertical = 1; vertical >= 0; --vertical) {
    for (int line = 0; line < 3; ++line) {
      const glm::vec2 p = through[line];
      for (float fraction : kFractions) {
        snapping::SnapPoint point;
        point.position = p;
        point.fraction = fraction;
        point.isCenterLine = line == 1;
        if (vertical == 1) {
          point.axis = {0.0f, 1.0f};
          point.guideStart = {p.x, a.y};
          point.guideEnd = {p.x, z.y};
        } else {
          point.axis = {1.0f, 0.0f};
          point.guideStart = {a.x, p.y};
          point.guideEnd = {z.x, p.y};
        }
        points.push_back(point);
      }
    }
  }
}

void PageBlock::collectSnapPoints(SceneEntitiesService& entities, Entity page, const glm::mat4& transform,
                                  std::vector<snapping::SnapPoint>& points) const {
  const auto& reg = entities.registry;
  const auto* props = std::as_const(reg).tryGet<Page>(page);
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(page);
  // A page that lacks its properties or its frame adds nothing and leaves the points gathered so
  // far as they are.
  if (props == nullptr || frame == nullptr) return;
  appendPageSnapPoints({frame->dimensions.x, frame->dimensions.y}, effectiveMargin(*props), transform, points);
}

}  // namespace qor::designblocks
