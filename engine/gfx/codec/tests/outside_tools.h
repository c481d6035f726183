// Outside decoders as the tests' references: a command run over a file of
// the given bytes, its output read back, and the PNM and PAM pictures that
// djpeg and dwebp write.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qor::gfx::testing {

// Whether `name` is a command on the PATH.
inline bool hasTool(const std::string& name) {
  return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

// What `command` followed by the name of a file of `bytes` writes on its
// standard output; nothing when it fails.
inline std::optional<std::vector<std::uint8_t>> toolOutput(const std::string& command,
                                                           const std::vector<std::uint8_t>& bytes) {
  char name[] = "/tmp/vantor-tool-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return std::nullopt;
  const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  std::FILE* pipe = written ? popen((command + " " + name + " 2> /dev/null").c_str(), "r") : nullptr;
  std::vector<std::uint8_t> out;
  if (pipe) {
    std::uint8_t chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.insert(out.end(), chunk, chunk + n);
  }
  const bool ran = pipe && pclose(pipe) == 0;
  std::remove(name);
  if (!ran) return std::nullopt;
  return out;
}

// A picture of 8-bit samples as BGRA, alpha straight (255 without alpha).
struct ToolPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgra;
};

// A binary PNM (P5 grey, P6 RGB: "P6 W H 255" and one white-space byte) or
// PAM ("P7" with WIDTH, HEIGHT, DEPTH 4, MAXVAL 255 and ENDHDR lines) of
// 8-bit samples; nothing for another.
inline std::optional<ToolPicture> readNetpbm(const std::vector<std::uint8_t>& file) {
  const std::string head(file.begin(), file.begin() + std::ptrdiff_t(std::min<std::size_t>(file.size(), 128)));
  int width = 0, height = 0, depth = 0, maximum = 0, header = 0;
  char kind = 0;
  if (std::sscanf(head.c_str(), "P%c %d %d %d%n", &kind, &width, &height, &maximum, &header) == 4 &&
      (kind == '5' || kind == '6')) {
    depth = kind == '5' ? 1 : 3;
    header += 1;
  } else if (head.starts_with("P7") && head.find("ENDHDR\n") != std::string::npos &&
             std::sscanf(head.c_str(), "P7 WIDTH %d HEIGHT %d DEPTH %d MAXVAL %d", &width, &height, &depth,
                         &maximum) == 4 &&
             depth == 4) {
    header = int(head.find("ENDHDR\n") + 7);
  } else {
    return std::nullopt;
  }
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  if (maximum != 255 || file.size() != std::size_t(header) + pixels * std::size_t(depth)) return std::nullopt;
  ToolPicture picture{width, height, std::vector<std::uint8_t>(pixels * 4, 255)};
  const std::uint8_t* in = file.data() + header;
  for (std::size_t i = 0; i < pixels; ++i, in += depth) {
    for (int c = 0; c < 3; ++c) picture.bgra[i * 4 + std::size_t(2 - c)] = in[depth == 1 ? 0 : c];
    if (depth == 4) picture.bgra[i * 4 + 3] = in[3];
  }
  return picture;
}

}  // namespace qor::gfx::testing
