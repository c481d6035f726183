// Times the in-place conversion of premultiplied BGRA rows to
// unpremultiplied RGBA (what a raw export does to its surface) on pages of
// 1080 x 1080 and 4320 x 4320 pixels, against copying the same bytes with
// memcpy, the speed of memory. Pages: all opaque; opaque with a translucent
// pixel in every 64 (antialiased edges over a transparent layer); all
// transparent; all half transparent. Prints the median of 31 runs of each
// and the ratio to the copy.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/gfx/core/pixel_convert.h"

namespace {

std::vector<std::uint8_t> page(int side, int kind) {
  std::vector<std::uint8_t> bytes(std::size_t(side) * std::size_t(side) * 4);
  for (std::size_t i = 0; i < bytes.size() / 4; ++i) {
    const std::uint8_t a = kind == 3 ? 128 : kind == 2 ? 0 : kind == 1 && i % 64 == 17 ? 128 : 255;
    const std::uint8_t c = std::uint8_t(std::min<unsigned>(a, unsigned(i * 7 % 251)));
    bytes[i * 4] = c, bytes[i * 4 + 1] = std::uint8_t(c / 2), bytes[i * 4 + 2] = std::uint8_t(a - c / 3);
    bytes[i * 4 + 3] = a;
  }
  return bytes;
}

template <typename F>
double medianMillis(F&& f) {
  std::vector<double> times;
  f();
  for (int r = 0; r < 31; ++r) {
    const auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  const char* kinds[] = {"opaque", "edges", "transparent", "half"};
  for (const int side : {1080, 4320}) {
    for (int kind = 0; kind < 4; ++kind) {
      const std::vector<std::uint8_t> source = page(side, kind);
      std::vector<std::uint8_t> work = source, copy(source.size());
      const std::size_t rowBytes = std::size_t(side) * 4;
      // Converting changes no alpha, so every run over the same bytes takes
      // the same paths.
      const double convert = medianMillis([&] {
        for (int y = 0; y < side; ++y) {
          std::uint8_t* row = work.data() + std::size_t(y) * rowBytes;
          qor::gfx::unpremultiplyRowToRGBA(row, row, side, true);
        }
      });
      const double memcpyMs = medianMillis([&] { std::memcpy(copy.data(), work.data(), work.size()); });
      std::printf("%4d %-11s  convert %7.3f ms  memcpy %7.3f ms  ratio %.2f\n", side, kinds[kind], convert, memcpyMs,
                  convert / memcpyMs);
    }
  }
}
