// The engine-wide cache of opened media containers by URI. The containers
// themselves are the media area's; the cache only holds them.
#pragma once

#include <string>

#include "engine/core/service.h"
#include "engine/utils/cache.h"

namespace qor::compute {

class IAVContainer;

class VideoCache : public core::Service<VideoCache>, public utils::Cache<IAVContainer> {};

}  // namespace qor::compute
