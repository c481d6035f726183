// The tag of a scene whose rendering is presented on the screen.
#pragma once

#include "engine/ecs/storage.h"

namespace qor::compute {

// Asks for the rendered frame to be presented; removed at the end of every
// pass.
struct BlitToScreenTag {};

}  // namespace qor::compute

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::compute::BlitToScreenTag>;
