// Advances the thumbnail generator's requests once per frame (see
// thumbnail_generator_service.h).
#pragma once

#include "engine/entities/system.h"

namespace qor::media {

class ThumbnailGeneratorSystem final : public entities::System<ThumbnailGeneratorSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::media
