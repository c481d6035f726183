// How strokes are shaped: width, caps, joins and the miter limit.
#pragma once

#include <cstdint>

namespace qor::gfx {

enum class StrokeCap : std::uint8_t { Butt, Round, Square };
enum class StrokeJoin : std::uint8_t { Miter, Round, Bevel };

struct StrokeStyle {
  // Width 0 is a hairline: one device pixel wide whatever the matrix.
  float width = 0.0f;
  // A miter join longer than this multiple of half the width is beveled.
  float miterLimit = 4.0f;
  StrokeCap cap = StrokeCap::Butt;
  StrokeJoin join = StrokeJoin::Miter;

  bool operator==(const StrokeStyle&) const = default;
};

}  // namespace qor::gfx
