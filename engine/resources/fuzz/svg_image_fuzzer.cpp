// Feeds arbitrary bytes to the SVG image path an image fill takes: the MIME
// sniffer, the document (the engine's own pass, then the renderer) and its
// shapes, drawn into a 256 x 256 frame as the fill drawing does, plainly
// and recoloured. Built only with clang and libFuzzer (see scripts/fuzz.sh).
//
// With QOR_FUZZ_WRITE_SEEDS=<dir> in the environment the program instead
// writes a few documents of its own (text, text at the largest font size,
// text beyond the budget, <use>, style text, filters, patterns, markers,
// nested viewports, translucent layers, images, inputs it found that
// crashed and more elements than the budget) into <dir> as
// a starting corpus beside the icons scripts/fuzz_seeds.sh copies, and
// exits.
// svg_image.dict beside this file lists element, attribute and property
// names for libFuzzer's mutations.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <string>

#include "engine/gfx/cairo/surface.h"
#include "engine/gfx/svg/dom.h"
#include "engine/types/mime_detection.h"
#include "engine/resources/svg_image.h"

namespace {

constexpr float kFrame = 256;

// A budget small enough that the inputs of a few kilobytes the mutations
// make reach it, and that what it lets through draws quickly.
constexpr qor::gfx::DecodeLimits kBudget{.maxSvgElements = 2000, .maxSvgTextLength = 2000, .maxSvgTextRun = 300};

constexpr const char* kSeeds[][2] = {
    {"text.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60" viewBox="0 0 120 60">
<g font-size="12" font-family="sans-serif"><text x="4" y="20" letter-spacing="1" word-spacing="2">Hello <tspan
dy="4" font-size="1.5em" style="font-weight:bold">world</tspan></text><text x="4" y="50"
style="font: italic 2em serif; fill: #c00">Aa</text></g></svg>)svg"},
    {"use.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">
<defs><symbol id="s" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" stroke="#000" stroke-width="0.5"/></symbol>
<g id="g"><use xlink:href="#s" width="20" height="20"/><use href="#s" x="20" width="20" height="20"/></g></defs>
<use href="#g" transform="scale(2)"/><use href="#g" y="50" font-size="2em"/></svg>)svg"},
    // Text at the largest font size, and a run of text a little longer
    // than the budget allows, repeated by <use> elements.
    {"huge-text.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60" viewBox="0 0 120 60">
<text x="4" y="20" font-size="1e5">Ag</text><text x="4" y="50" font-size="65535" transform="scale(0.001)">Ag</text></svg>)svg"},
    {"long-text.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="60"><defs><text id="t" y="20"
font-size="12">The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog. The quick brown
fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog.
The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog.<tspan>and on</tspan></text>
</defs><use href="#t"/><use href="#t" y="20"/><use href="#t" y="40"/></svg>)svg"},
    {"style.svg", R"svg(<?xml version="1.0"?>
<!DOCTYPE svg [<!ENTITY red "#f00">]>
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><style>.a{fill:&red;;stroke-width:3}</style>
<rect class="a" x="2" y="2" width="60" height="60" rx="8" style="stroke:#000;stroke-dasharray:4 2"/></svg>)svg"},
    {"filters.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80"><defs><filter id="f" x="-10%"
y="-10%" width="120%" height="120%"><feGaussianBlur stdDeviation="2"/><feMorphology radius="1"/><feOffset dx="2"
dy="2"/><feTurbulence baseFrequency="0.05" numOctaves="2"/><feComposite in2="SourceGraphic" operator="in"/>
</filter><linearGradient id="l"><stop offset="0" stop-color="#00f"/><stop offset="1" stop-color="#0f0"/>
</linearGradient></defs><circle cx="40" cy="40" r="30" fill="url(#l)" filter="url(#f)"/></svg>)svg"},
    {"paint.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="90" height="90"><defs><pattern id="p" width="10"
height="10" patternUnits="userSpaceOnUse"><path d="M0 0L10 10" stroke="#000"/></pattern><marker id="m"
markerWidth="4" markerHeight="4" refX="2" refY="2"><circle cx="2" cy="2" r="2"/></marker><clipPath id="c">
<rect width="80" height="80"/></clipPath><mask id="k"><rect width="90" height="90" fill="#fff"/></mask></defs>
<g clip-path="url(#c)" mask="url(#k)"><rect width="90" height="90" fill="url(#p)"/><polyline points="5,5 40,80 85,5"
fill="none" stroke="#f0f" marker-mid="url(#m)"/></g><svg x="50" y="50" width="40" height="40" viewBox="0 0 4 4">
<ellipse cx="2" cy="2" rx="2" ry="1"/></svg></svg>)svg"},
    // Translucent elements, in plain and translucent groups, each drawn in
    // a layer of its own bounds, a clipped one and one a <use> draws not.
    {"layers.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="60"><defs><clipPath id="c">
<rect width="40" height="60"/></clipPath></defs><rect width="30" height="30" fill="#0a0" opacity="0.5"/>
<g transform="rotate(10 40 30)"><circle id="d" cx="40" cy="30" r="20" fill="#00f" stroke="#f00" stroke-width="8"
style="opacity:40%"/><g opacity="0.7"><rect x="30" y="20" width="40" height="30" opacity="0.5"/></g></g>
<ellipse cx="50" cy="40" rx="20" ry="10" opacity="0.6" clip-path="url(#c)"/><use href="#d" x="20"/></svg>)svg"},
    {"image.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"><image width="40" height="40"
href="data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='4' height='4'%3E%3Ctext y='3'
font-size='3'%3EA%3C/text%3E%3C/svg%3E"/></svg>)svg"},
    // Found by this fuzzer: an arc to an end point at 1.1e34, whose curve
    // crashed Cairo's rasteriser in the recoloured drawing.
    {"far-arc.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><g fill="#474747"><path d="M9 6c-1.09 0-2 .91-2 2v3c0 1.09.91 2 2 2h5c1.09 0 2-.91 2-2V8ne:nntation:mixed;shape-padding:0;isolation:auto;mix-blend-mode:normal;marker:none" color="#bebebe" font-weight="400" font-family="sans-serif" overflow="visible"/><path d="M11.5 15C9 15 9 14.5 0 14.5c0-.5.5-.5.5-.6h4 1V6h4.775A2.98 2.98 0 0111111111111111111111111111111111119 5h1V4c0-.554-.446-1-1-1H3zm1 4v3h3V8c0-.353.07-.686.182-1z"/></g></svg>)svg"},
    // A curve through points 2^23 pixels away, where Cairo's fixed point
    // ends, which crashed its rasteriser inside the renderer's drawing,
    // as a shape and as a clip path.
    {"fixed-point-edge.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">
<clipPath id="c"><path d="M10 10C6291456 -8388608 -8388608 -6291456 -8388608 80Z"/></clipPath>
<path fill="#474747" d="M10 10C6291456 -8388608 -8388608 -6291456 -8388608 80Z"/>
<rect width="256" height="256" clip-path="url(#c)"/></svg>)svg"},
};

void writeSeeds(const std::string& dir) {
  for (const auto& [name, text] : kSeeds) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << text;
  }
  // One element more than the budget allows (with the root).
  std::ofstream out(dir + "/many-elements.svg", std::ios::binary);
  out << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="9" height="9"/>)";
  for (std::uint64_t i = 1; i < kBudget.maxSvgElements; ++i) out << "<g/>";
  out << "</svg>";
}

void draw(const qor::compute::SVGImage& image, bool recoloured) {
  const float width = image.getWidth(), height = image.getHeight();
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return;
  auto surface = qor::gfx::Surface::makeRaster(int(kFrame), int(kFrame));
  if (!surface) return;
  qor::gfx::Canvas& canvas = *surface->getCanvas();
  // As the fill drawing does: the document's size scaled to the frame.
  canvas.scale(kFrame / width, kFrame / height);
  if (recoloured) {
    image.render(canvas, 0xff336699u, 0xff000000u);
  } else {
    image.render(canvas);
  }
}

}  // namespace

// Font configuration caches live as long as the process: the renderer's
// text layout fills them on first use (and with each new fallback font).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("QOR_FUZZ_WRITE_SEEDS")) {
    writeSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The sniffer reads the bytes whatever they are; the decoder takes them
  // as SVG when the resource says so.
  auto copy = std::make_unique<std::byte[]>(size);
  std::memcpy(copy.get(), data, size);
  const qor::types::Data bytesData(std::move(copy), std::uint32_t(size));
  (void)qor::utils::detectMimeType(qor::types::URI{}, bytesData);
  const std::span<const std::uint8_t> bytes(data, size);
  auto document = qor::gfx::SvgDom::make(bytes, kBudget);
  if (!document) return 0;
  const qor::compute::SVGImage image(std::move(*document), bytesData);
  draw(image, false);
  draw(image, true);
  return 0;
}
