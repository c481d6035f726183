// The device coordinates Cairo can take. Cairo 1.16 turns each coordinate
// of a path into 24.8 fixed point by keeping the low 32 bits, so a point
// beyond 8,388,608 device pixels lands somewhere unrelated, and the
// arithmetic its rasterisers do on the differences of points overflows
// where two lie more than that apart. A filled curve from a visible point
// to points at about 1e35 (an SVG arc to a far end point) wraps to one
// that makes the antialiasing rasteriser walk off the end of its list of
// cells and write through a null pointer. So what the canvas hands Cairo
// stays within `kFixedPointReach` of the device origin: a path that goes
// further is cut to a box around the canvas first, which keeps every pixel
// it covers there, and a stroke too wide for the box becomes the area its
// pieces cover.
#pragma once

#include <optional>

#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"

namespace qor::gfx {
class Paint;
}  // namespace qor::gfx

namespace qor::gfx::cairo_draw {

struct PreparedPath;

// Device pixels from the origin within which Cairo's fixed point holds a
// coordinate and the difference of any two (2^22 of its 2^23: differences
// stay within its 32 bits).
inline constexpr double kFixedPointReach = 1 << 22;

// Device pixels from the origin within which Cairo flattens a curve through
// control points there as it should (it failed from about 1,590,000 on).
inline constexpr double kCurveReach = 1 << 20;

// Device pixels by which the box a path beyond those reaches is cut to
// stands off the canvas on each side. Cairo's antialiasing rasteriser also
// fills the wrong side of long slanting edges (one from the canvas out to
// 190,000 pixels along a diagonal), so the box is no larger than it must
// be to keep a stroke's outline along its edges off the canvas.
inline constexpr double kCutMargin = 1 << 15;

// A rectangle of device space.
struct DeviceBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// True when every point of `path` under the affine part of `m`, grown by
// `grow` device pixels, lies within kFixedPointReach of the origin, and
// those of its curves (control points too) within kCurveReach. False for
// points or matrices that are not finite.
bool withinFixedPointReach(const Path& path, const Matrix& m, double grow);

// The part of `path` whose image under the affine part of `m` lies in
// `box`, in the path's own space. Contours that lie in the box whole stay
// as they are. Others are cut at the box's edges: curves keep their shape
// inside the box, become lines within a fiftieth of a pixel where they
// cross an edge and their chords outside it, and what runs outside is
// replaced by a run along the edges. Closed contours, and every contour
// when `asArea` (a fill's), stay closed, so that each point inside the box
// keeps its winding number; the open contours of a stroke start where they
// first enter the box and end where they last leave it.
Path cutToDeviceBox(const Path& path, const Matrix& m, const DeviceBox& box, bool asArea);

// Makes `path` one that Cairo holds under `m` (affine), grown by `grow`
// device pixels: a path beyond those reaches is cut to the box that stands
// kCutMargin off a canvas of `width` by `height` device pixels on each side
// (none when the growth reaches as far). An area (`asArea`) is mapped to
// device space and cut there, its curves halved in twice the precision of a
// double, so that the part of a curve through control points 1e20 pixels
// off that crosses the canvas lies where it should; single precision then
// holds the points of the cut whatever the matrix: `path` becomes the
// device path and `inDeviceSpace` is set. A stroke's path is cut in its own
// space, so that Cairo strokes it under `m`. False when nothing Cairo
// holds is left: when the growth reaches past the margin, or the cut path
// still goes beyond (a matrix too close to singular to cut under).
bool fitToFixedPointReach(Path& path, const Matrix& m, double grow, bool asArea, int width, int height,
                          bool& inDeviceSpace);

// The same for a prepared draw with `paint` under `m`, grown by the reach
// of its stroke, cut as an area (into a device path) when it is a fill; a
// stroke that Cairo would dash gets its dashes drawn out before it is cut.
// False leaves the draw out.
bool fitFixedPointReach(PreparedPath& prepared, const Paint& paint, const Matrix& m, int width, int height);

}  // namespace qor::gfx::cairo_draw
