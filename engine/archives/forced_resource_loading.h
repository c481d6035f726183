// Loading, or loading again, every resource that blocks use.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::scene::archival {

// The URIs of the blocks and their descendants (all blocks when the list is
// empty), of their render blocks and of the document typefaces (or the
// default font) their texts use, each requested once per entity holding it
// with a failed entry loaded afresh. The entities that request lose their
// error state first; one whose resource fails gets it back. `done` runs
// once every load has finished, with "ENCODE.NOT_ALL_RESOURCES_LOADED" when
// one failed (at once when there is nothing to load, or "FETCH.URI_INVALID"
// for a blank font URI before anything is requested). The blocks must be
// valid.
void forceLoadResources(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                        std::function<void(Result<void>)> done);

}  // namespace qor::scene::archival
