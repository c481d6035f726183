// The shape of a path draw on the Cairo canvas: the outline the paint puts
// down (through its path effect, stroke and fill made one, mapped to the
// device under perspective) and how it is put down once the source is set,
// directly, through a coverage mask or through a clip.
#pragma once

#include <cairo.h>

#include <optional>
#include <vector>

#include "engine/gfx/cairo/device_extents.h"
#include "engine/gfx/cairo/oval_coverage.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/stroke_style.h"

namespace qor::gfx {
class MaskScratch;
class Paint;
}  // namespace qor::gfx

namespace qor::gfx::cairo_draw {

// The outline a path draw puts down: the path through the paint's path
// effect, a stroke and fill made one area, and under perspective the
// outline mapped to device space (a stroke outlined first). Nothing when the
// draw puts down nothing.
//
// With `cairoDashes` a stroke's dashes are left to Cairo, which dashes as
// the paint's dash effect does (a contour's pattern from its start, a
// closed contour's last dash joined to its first) and writes them into an
// SVG document as its dash pattern; its stroker draws a dash that turns a
// corner shortly after its start as it is, where a dash given as a contour
// of its own pokes out of the corner: `dashes` holds the effect's
// intervals, `dashPhase` its phase, and `path` is undashed. Not under
// perspective, for a hairline, for a pattern with dashes of no length
// (dots, some of which Cairo's dasher leaves out) or where the effect draws
// the path undashed (too many dashes). PDF readers differ in how they join a closed
// contour's first and last dash, so that a PDF gets the dashes drawn out.
struct PreparedPath {
  Path path;
  bool stroke = false;
  bool hairline = false;
  bool devicePath = false;
  std::vector<double> dashes;
  double dashPhase = 0.0;
};

std::optional<PreparedPath> preparePath(const Path& path, const Paint& paint, const Matrix& m, bool cairoDashes);

// What a path draw puts down once its source is set: the outline in user
// space (in device space when `devicePath`), filled or stroked.
struct ShapeGeometry {
  const Path& path;
  const Matrix& matrix;
  bool devicePath;
  bool stroke;
  bool hairline;
  const StrokeStyle& style;
  cairo_antialias_t antialias;
  // The dash pattern Cairo strokes with (PreparedPath); empty for none.
  const std::vector<double>& dashes;
  double dashPhase;
  // The same draw as an oval in device pixels, where it is one.
  std::optional<OvalShape> oval;

  // The antialiasing, the matrix and the path.
  void emit(cairo_t* cr) const;

  // Fills or strokes the shape with the context's source.
  void draw(cairo_t* cr) const;

  // The bounds of what a fill covers under `deviceToOther` (of its outline
  // mapped there, which for a picture's own rectangle are the picture's);
  // those of its device extents for a stroke.
  Rect boundsUnder(const Matrix& deviceToOther) const;

  // The device extents of what the draw covers, strokes grown by their
  // width and miters.
  Rect deviceBounds() const;

  // The draw with the context's source, through a coverage mask of the
  // shape made first. On image targets Cairo composites a pattern source
  // (pictures, gradients) row by row along a shape's spans, each row a
  // composite of its own; a mask puts the same pixels down in one
  // composite. The mask's bytes come from `scratch`, cleared over the
  // mask's rectangle only. Falls back to the direct draw when the mask
  // cannot be made.
  void drawThroughMask(cairo_t* cr, int canvasWidth, int canvasHeight, MaskScratch& scratch) const;
};

// The geometry that draws `prepared` with `paint` under `m`: an antialiased
// plain shape that is an oval on the device draws as one.
ShapeGeometry shapeGeometryOf(const PreparedPath& prepared, const Paint& paint, const Matrix& m);

// Paints the set source at `alpha` through a clip to the shape's fill.
void paintThroughShapeClip(cairo_t* cr, const ShapeGeometry& shape, float alpha);

// The pixels a shaded draw can touch: the clip's extents within the canvas,
// cut to the shape's extents.
IRect shadedExtents(cairo_t* cr, const ShapeGeometry& shape, int width, int height);

}  // namespace qor::gfx::cairo_draw
