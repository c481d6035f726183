// The common tails of the facade's scene and block document loads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "api/qor.h"
#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::documents {

// The common tail of the scene loads: an implicit systems update, then the
// callback with the loaded scene's id or the error; with `waitForResources`
// the id only once no resource load is running any more.
void reportLoadedScene(core::ServiceRegistry& services, Result<ecs::Entity> loaded,
                       const std::function<void(QORResult<unsigned int>)>& callback, bool waitForResources);
// The ids of the loaded blocks, or the error.
void reportLoadedBlocks(Result<std::vector<ecs::Entity>> loaded,
                        const std::function<void(QORResult<std::vector<Block>>)>& callback);

}  // namespace qor::documents
