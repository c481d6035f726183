/*
 * Splits the areas into pieces, unites these and outlines the result with mitres, giving nothing
 * as soon as a stage fails.
 */
#include "engine/gfx/pathops/grown_union.h"

#include <cmath>
#include <exception>
#include <vector>

#include "engine/gfx/pathops/area_islands.h"
#include "engine/gfx/pathops/clipper_paths.h"
#include "engine/gfx/pathops/ring_offset.h"

namespace qor::gfx {

std::optional<Path> grownUnion(std::span<const Path> areas, float resScale, float distance) {
  if (!(std::isfinite(distance) && distance > 0.0f)) return std::nullopt;
  using namespace clipper_paths;
  const float tolerance = toleranceFor(resScale);
  try {
    std::size_t points = 0;
    auto pieces = area_islands::piecesOf(areas, tolerance, points);
    if (!pieces) return std::nullopt;
    const auto united = area_islands::unitedPieces(std::move(*pieces));
    if (!united) return std::nullopt;
    // Halved before scaling: a distance of 3 passes 1.5 times kScale.
    return mitredOutline(*united, double(distance) * 0.5 * kScale);
  } catch (const std::exception&) {
    // Running out of memory also ends here, indistinguishable from rejected input.
    return std::nullopt;
  }
}

}  // namespace qor::gfx
