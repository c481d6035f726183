// Pixel kernels: each output pixel is read from another place of the input
// (cells, rings, strips, mirrored halves, displaced points). Points outside
// the image read as transparent where the effect may change coverage.
#include <cmath>

#include "engine/gfx/effect_kernel_support.h"
#include "engine/gfx/effect_kernels.h"
#include "engine/gfx/runtime_effect.h"

namespace qor::gfx {

namespace {

using namespace kernels;

constexpr float kTwoPi = 6.2831853f;

// The input at (x, y) in pixels, transparent outside.
Color4f inside(const EffectImage& image, float x, float y) {
  if (!(x >= 0.0f && y >= 0.0f && x < float(image.width) && y < float(image.height))) return {};
  return image.bilinear(x, y);
}

float hash1(float n) {
  const float s = std::sin(n * 12.9898f) * 43758.547f;
  return s - std::floor(s);
}

// Pixelize: cells of pixelCount.x by pixelCount.y pixels (each at least 1);
// every pixel takes the colour at its cell's centre.
void pixelize(const ImageKernelInput& in, EffectImage& out) {
  const auto count = in.uniform("pixelCount");
  const float cw = count.size() == 2 && count[0] >= 1.0f ? count[0] : 1.0f;
  const float ch = count.size() == 2 && count[1] >= 1.0f ? count[1] : 1.0f;
  generate(out, [&](int x, int y) {
    const float cx = (std::floor(x / cw) + 0.5f) * cw, cy = (std::floor(y / ch) + 0.5f) * ch;
    return in.image.clamped(cx, cy);
  });
}

// Radial pixel: polar cells around the centre; rings of width
// radius * min(w, h) / 2 and sectors of segments * 2 pi radians (each at
// least a pixel and 1/1000 turn); every pixel takes the colour at its
// cell's centre.
void radialPixel(const ImageKernelInput& in, EffectImage& out) {
  const glm::vec2 size = imageSizeOf(in);
  const float ring = std::max(in.uniformFloat("radius", 0.1f) * std::min(size.x, size.y) * 0.5f, 1.0f);
  const float sector = std::max(in.uniformFloat("segments", 0.01f), 0.001f) * kTwoPi;
  const float cx = in.image.width * 0.5f, cy = in.image.height * 0.5f;
  generate(out, [&](int x, int y) {
    const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
    const float r = (std::floor(std::hypot(dx, dy) / ring) + 0.5f) * ring;
    const float a = (std::floor(std::atan2(dy, dx) / sector) + 0.5f) * sector;
    return in.image.clamped(cx + r * std::cos(a), cy + r * std::sin(a));
  });
}

// Cross cut: `slices` horizontal strips (at least 1); strip i moves
// sideways by offset * w * sin(2 pi (0.618 i + time speedV)); uncovered
// parts are transparent.
void crossCut(const ImageKernelInput& in, EffectImage& out) {
  const glm::vec2 size = imageSizeOf(in);
  const float slices = std::max(1.0f, std::round(in.uniformFloat("slices", 5.0f)));
  const float offset = in.uniformFloat("offset"), speed = in.uniformFloat("speedV"), time = in.uniformFloat("time");
  const float strip = float(in.image.height) / slices;
  generate(out, [&](int x, int y) {
    const float i = std::floor(y / strip);
    const float shift = offset * size.x * std::sin(kTwoPi * (0.618f * i + time * speed));
    return inside(in.image, x + 0.5f - shift, y + 0.5f);
  });
}

// Mirror: side 0 shows the left half mirrored onto the right, 1 the right
// half onto the left, 2 the top half onto the bottom, 3 the bottom onto the
// top; other values leave the image unchanged.
void mirrorKernel(const ImageKernelInput& in, EffectImage& out) {
  const int side = static_cast<int>(std::lround(in.uniformFloat("side", 1.0f)));
  const int w = in.image.width, h = in.image.height;
  generate(out, [&](int x, int y) {
    int sx = x, sy = y;
    if (side == 0 && x >= w / 2) sx = w - 1 - x;
    if (side == 1 && x < w / 2) sx = w - 1 - x;
    if (side == 2 && y >= h / 2) sy = h - 1 - y;
    if (side == 3 && y < h / 2) sy = h - 1 - y;
    return in.image.at(sx, sy);
  });
}

// Shifter: red read at p + d, green at p, blue at p - d, with
// d = amount * 0.2 * min(w, h) (cos angle, sin angle); alpha the largest of
// the three reads.
void shifter(const ImageKernelInput& in, EffectImage& out) {
  const glm::vec2 size = imageSizeOf(in);
  const float amount = in.uniformFloat("amount") * 0.2f * std::min(size.x, size.y);
  const float angle = in.uniformFloat("angle");
  const float dx = amount * std::cos(angle), dy = amount * std::sin(angle);
  generate(out, [&](int x, int y) {
    const float px = x + 0.5f, py = y + 0.5f;
    const Color4f r = inside(in.image, px + dx, py + dy), g = in.image.at(x, y), b = inside(in.image, px - dx, py - dy);
    return Color4f{r.r, g.g, b.b, std::max({r.a, g.a, b.a})};
  });
}

// Liquid: each point reads the input displaced by
// amount * 0.1 * min(w, h) (sin(2 pi (v / s + phase)), cos(2 pi (u / s + phase)))
// with (u, v) the point in fractions of the image, s = 0.05 + scale and
// phase = time * (1 + speed); outside reads transparent.
void liquid(const ImageKernelInput& in, EffectImage& out) {
  const glm::vec2 size = imageSizeOf(in);
  const float amount = in.uniformFloat("amount") * 0.1f * std::min(size.x, size.y);
  const float scale = 0.05f + std::max(in.uniformFloat("scale"), 0.0f);
  const float phase = in.uniformFloat("time") * (1.0f + in.uniformFloat("speed"));
  const float w = float(in.image.width), h = float(in.image.height);
  generate(out, [&](int x, int y) {
    const float px = x + 0.5f, py = y + 0.5f;
    const float u = px / w, v = py / h;
    const float dx = amount * std::sin(kTwoPi * (v / scale + phase));
    const float dy = amount * std::cos(kTwoPi * (u / scale + phase));
    return inside(in.image, px + dx, py + dy);
  });
}

// TV glitch: rows roll by fract(time rollSpeed 0.1) of the height; each
// row moves sideways by w (0.004 distortion sin(40 v + 10 time speed) +
// 0.02 distortion2 (hash(floor(v * 60) + floor(time speed 10)) - 0.5)),
// v the row in fractions of the height; the red channel is read a further
// 0.003 distortion w to the side. Outside reads transparent.
void tvGlitch(const ImageKernelInput& in, EffectImage& out) {
  const float d1 = in.uniformFloat("distortion"), d2 = in.uniformFloat("distortion2");
  const float speed = in.uniformFloat("speed"), roll = in.uniformFloat("rollSpeed"), time = in.uniformFloat("time");
  const float w = float(in.image.width), h = float(in.image.height);
  const float rolled = time * roll * 0.1f - std::floor(time * roll * 0.1f);
  const float tick = std::floor(time * speed * 10.0f);
  generate(out, [&](int x, int y) {
    float v = (y + 0.5f) / h + rolled;
    v -= std::floor(v);
    const float shift =
        w * (0.004f * d1 * std::sin(40.0f * v + 10.0f * time * speed) + 0.02f * d2 * (hash1(std::floor(v * 60.0f) + tick) - 0.5f));
    const float sy = v * h, sx = x + 0.5f - shift;
    const Color4f c = inside(in.image, sx, sy);
    const Color4f red = inside(in.image, sx - 0.003f * d1 * w, sy);
    return Color4f{red.r, c.g, c.b, std::max(c.a, red.a)};
  });
}

}  // namespace

void registerPixelKernels() {
  RuntimeKernelRegistry::addImageKernel("pixelize", pixelize);
  RuntimeKernelRegistry::addImageKernel("radial_pixel", radialPixel);
  RuntimeKernelRegistry::addImageKernel("cross_cut", crossCut);
  RuntimeKernelRegistry::addImageKernel("mirror", mirrorKernel);
  RuntimeKernelRegistry::addImageKernel("shifter", shifter);
  RuntimeKernelRegistry::addImageKernel("liquid", liquid);
  RuntimeKernelRegistry::addImageKernel("tv_glitch", tvGlitch);
}

}  // namespace qor::gfx
