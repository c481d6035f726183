// The image assets of a Lottie animation. An asset names its picture by a
// folder ("u") and a file ("p"), or embeds it as a "data:" URI in "p" with
// "e": 1. Only embedded pictures are drawn: a named file would be opened by
// the animation library itself, outside the engine's resource loading and
// its base path, so every image asset that is not embedded becomes an
// empty embedded one before the library sees the animation. So does an
// embedded picture that the decode budget does not allow (the library
// decodes it whole), or whose format the engine does not read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/gfx/codec/image_decoding.h"

namespace qor::gfx {

// The animation's JSON as the library may read it: unchanged when no image
// asset needs to change, else written again with those assets emptied.
// Nothing when the JSON does not parse as an object.
std::optional<std::string> withEmbeddedImagesOnly(std::string_view json, const DecodeLimits& limits);

}  // namespace qor::gfx
