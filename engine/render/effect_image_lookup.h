// The pictures effects read by URI (the tables of LUT filters), taken from
// the image cache, and their load state on the effects that read them.
#pragma once

#include <optional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/effects/image.h"
#include "engine/resources/resource.h"

namespace qor::render {

// The picture at `uri` for an effect: the load state of its resource and,
// once it is a decoded raster picture, its pixels (a picture of another
// kind is ready without pixels: the effect passes its input through). A
// blank URI fails without a load.
struct LoadedEffectImage {
  resource::Resource status;
  std::optional<gfx::EffectImage> image;
};
LoadedEffectImage loadEffectImage(core::ServiceRegistry& services, const std::string& uri);

// Asks for the shader of every effect that runs on the filled blocks under
// `root` (the root included) and for the table of every enabled LUT filter,
// and records their load state on the effects, as drawing does, so that an
// export waits for shaders and tables that are still loading and stops at
// one that failed, whether or not the camera shows the blocks.
void loadEffectResources(core::ServiceRegistry& services, ecs::Entity root);

}  // namespace qor::render
