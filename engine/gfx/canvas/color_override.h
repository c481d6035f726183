// A canvas that forwards geometry draws to a target canvas with the paint
// colour replaced: fill and fill-and-stroke paints take the fill colour,
// stroke paints the stroke colour, each only when given. A fill-and-stroke
// draw is followed by a stroke-only draw in the stroke colour when one is
// given. Draws arrive on the target under the target's own matrix and clip,
// with this canvas's matrix (the transforms of whatever draws into it)
// concatenated; images and everything else draw nothing.
#pragma once

#include <optional>

#include "engine/gfx/canvas/canvas.h"

namespace qor::gfx {

class ColorOverrideCanvas final : public Canvas {
 public:
  ColorOverrideCanvas(Canvas& target, std::optional<ColorARGB> fill, std::optional<ColorARGB> stroke)
      : Canvas(target.width(), target.height()), target_(target), fill_(fill), stroke_(stroke) {}

 protected:
  void onDrawPaint(const Paint& paint) override;
  void onDrawRect(const Rect& rect, const Paint& paint) override;
  void onDrawRRect(const RRect& rrect, const Paint& paint) override;
  void onDrawOval(const Rect& oval, const Paint& paint) override;
  void onDrawPath(const Path& path, const Paint& paint) override;
  void onDrawImageRect(const std::shared_ptr<const Image>&, const Rect&, const Rect&, const SamplingOptions&,
                       const Paint*) override {}

 private:
  Paint recolored(const Paint& paint) const;
  // Runs the target draws of `draw` under this canvas's matrix.
  template <typename Draw>
  void forward(Draw&& draw);
  // The stroke-only repeat of a fill-and-stroke paint, when one is due.
  std::optional<Paint> strokePass(const Paint& paint) const;

  Canvas& target_;
  std::optional<ColorARGB> fill_;
  std::optional<ColorARGB> stroke_;
};

}  // namespace qor::gfx
