/*
 * Plain arithmetic on a page's margin settings; for the content region, a margin scale above 1
 * replaces the four margins instead of adding to them.
 */
#include "engine/render/page_region.h"

#include "engine/model/designblocks/page_props.h"

namespace qor::render {

gfx::Rect pageBleedRect(const designblocks::Page& page, glm::vec2 size) {
  if (!page.marginEnabled) return gfx::Rect{0.0f, 0.0f, size.x, size.y};
  const glm::vec4& m = page.margin;
  return gfx::Rect{-m.x, -m.y, size.x + m.z, size.y + m.w};
}

gfx::Rect pageContentRegion(const designblocks::Page& page, glm::vec2 size, bool rectangular) {
  if (!page.marginEnabled || !rectangular) return gfx::Rect{0.0f, 0.0f, size.x, size.y};
  if (page.marginScale <= 1.0f) return pageBleedRect(page, size);
  // Half of the growth goes to each side: a scale of 1.2 at width 100 gives kx = 10, so x runs
  // from -10 to 110.
  const float kx = (page.marginScale - 1.0f) * size.x * 0.5f;
  const float ky = (page.marginScale - 1.0f) * size.y * 0.5f;
  return gfx::Rect{-kx, -ky, size.x + kx, size.y + ky};
}

}  // namespace qor::render
