// The decode of large PNG files as the image fill asks for it (reduced to
// the engine's size limit of 4096 pixels as the rows arrive, through
// gfx::decodeImage) against libpng's own reading of the same file (its
// simplified reader, to 8-bit RGBA at full size), in rounds that take the
// two in turn; it prints the medians, the ranges and their ratio per file.
//
//   qor_png_decode_bench --write DIR      writes the files below into DIR
//   qor_png_decode_bench [--rounds N] FILE...
//
// The written files are photo-like (smooth gradients with noise, filtered
// "sub" row by row): photo.png 8000 x 6000 RGB, interlaced.png 6000 x 5000
// RGB (Adam7), deep.png 8000 x 6000 RGB of 16 bits, interlaced-gamma.png
// 6600 x 5000 RGB (Adam7) with a gAMA of 1/1.8.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gfx/codec/image_decoding.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Written {
  const char* name;
  int width, height, depth;
  bool interlaced;
  // A gAMA chunk's gamma in units of 1/100000; 0 for none.
  std::uint32_t gamma = 0;
};

void writePng(const std::string& path, const Written& w) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(w.width), png_uint_32(w.height), w.depth, PNG_COLOR_TYPE_RGB,
               w.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (w.gamma != 0) png_set_gAMA_fixed(png, info, png_fixed_point(w.gamma));
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  const int bytesPerSample = w.depth / 8;
  std::vector<Bytes> rows(std::size_t(w.height), Bytes(std::size_t(w.width) * 3 * std::size_t(bytesPerSample)));
  std::uint32_t seed = 12345;
  for (int y = 0; y < w.height; ++y) {
    std::uint8_t* p = rows[std::size_t(y)].data();
    for (int x = 0; x < w.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const int base = (c == 0 ? x * 255 / w.width : c == 1 ? y * 255 / w.height : (x + y) * 255 / (w.width + w.height));
        const int v = std::clamp(base + int(seed >> 28) - 8, 0, 255);
        if (bytesPerSample == 2) {
          const int deep = v * 257 + int((seed >> 12) & 0xFF) - 128;
          *p++ = std::uint8_t(std::clamp(deep, 0, 65535) >> 8);
          *p++ = std::uint8_t(std::clamp(deep, 0, 65535));
        } else {
          *p++ = std::uint8_t(v);
        }
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

double libpngMs(const Bytes& file) {
  const auto start = std::chrono::steady_clock::now();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return -1;
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double oursMs(const Bytes& file) {
  const auto start = std::chrono::steady_clock::now();
  const qor::gfx::DecodeLimits limits{.maxSide = 4096, .downscale = {0.3782f, 0.3109f}};
  auto decoded = qor::gfx::decodeImage(file, limits);
  if (!decoded) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--write" && i + 1 < argc) {
      const std::string dir = argv[++i];
      for (const Written& w : {Written{"photo.png", 8000, 6000, 8, false}, Written{"interlaced.png", 6000, 5000, 8, true},
                               Written{"deep.png", 8000, 6000, 16, false},
                               Written{"interlaced-gamma.png", 6600, 5000, 8, true, 55556}}) {
        writePng(dir + "/" + w.name, w);
      }
      return 0;
    }
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      files.push_back(arg);
    }
  }
  std::printf("%-40s %12s %12s %8s   %s\n", "file", "ours ms", "libpng ms", "ratio", "ranges (ours; libpng)");
  for (const std::string& path : files) {
    std::ifstream in(path, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), {}};
    std::vector<double> ours, theirs;
    for (int r = 0; r < rounds; ++r) {
      // Each round starts with the other contestant.
      if (r % 2 == 0) {
        ours.push_back(oursMs(file));
        theirs.push_back(libpngMs(file));
      } else {
        theirs.push_back(libpngMs(file));
        ours.push_back(oursMs(file));
      }
    }
    const double a = median(ours), b = median(theirs);
    std::printf("%-40s %12.1f %12.1f %8.2f   %.1f-%.1f; %.1f-%.1f\n", path.c_str(), a, b, a / b,
                *std::min_element(ours.begin(), ours.end()), *std::max_element(ours.begin(), ours.end()),
                *std::min_element(theirs.begin(), theirs.end()), *std::max_element(theirs.begin(), theirs.end()));
  }
  return 0;
}
