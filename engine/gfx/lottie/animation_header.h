// The members of a Lottie animation's own object that give its size and
// its time: "w" and "h", "ip" (the in point), "op" (the out point) and "fr"
// (frames a second), read as the numbers they are written, from the JSON
// text without building it. The animation library reads the points as
// whole frames and the sides as unsigned numbers; the engine takes its
// length and size from these (the length (op - ip) / fr seconds: 29.97
// frames a second to 59.94 last 2 s, not 59 frames).
#pragma once

#include <optional>
#include <string_view>

namespace qor::gfx {

struct LottieHeader {
  std::optional<double> width;
  std::optional<double> height;
  std::optional<double> inPoint;
  std::optional<double> outPoint;
  std::optional<double> frameRate;
};

// The members of the text's top-level object that are numbers (where one
// is given twice, its last); none of them where the text is no JSON object.
LottieHeader readLottieHeader(std::string_view json);

}  // namespace qor::gfx
