// Drawing a block as its page shows at a playback time: the one entry that
// video export and thumbnails draw through. The page's playback time is
// set, the playback frame and the scene are brought up to date, and one
// export pass draws the block into raw RGBA pixels (unpremultiplied, no row
// gaps). The page keeps the time; callers put back what they need.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/export/export_pass.h"

namespace qor::exports {

struct ExportJob;

PassOutcome drawAtTime(core::ServiceRegistry& services, ecs::Entity page, ecs::Entity block, ecs::Entity scene,
                       double time, const ExportJob& job);

}  // namespace qor::exports
