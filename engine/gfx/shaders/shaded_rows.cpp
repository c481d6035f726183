/*
 * Samples a shader at pixel centres and packs the results as words.
 */
#include "engine/gfx/shaders/shaded_rows.h"

#include "engine/gfx/core/matrix.h"
#include "engine/gfx/shaders/shader.h"

namespace qor::gfx {

void shadeRow(const Shader& shader, const Matrix& inverse, float alpha, int y, int x0, int x1, std::uint32_t* row) {
  for (int x = x0; x < x1; ++x) {
    const Color4f c = shader.colorAt(inverse.mapPoint({x + 0.5f, y + 0.5f}));
    // Alpha scales all four channels because colorAt returns premultiplied colour.
    row[x - x0] = premultipliedWord({c.r * alpha, c.g * alpha, c.b * alpha, c.a * alpha});
  }
}

}  // namespace qor::gfx
