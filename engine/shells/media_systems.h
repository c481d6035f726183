// The thumbnail generator system the engine's video group runs. Owed by the
// export encoding, thumbnails and usage tracking area: until it is built the
// system generates nothing.
#pragma once

#include "engine/shells/shell_systems.h"

namespace qor::media {

class ThumbnailGeneratorSystem final : public shells::UnbuiltSystem<ThumbnailGeneratorSystem> {};

}  // namespace qor::media
