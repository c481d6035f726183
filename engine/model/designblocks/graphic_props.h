// The props of the graphic block, the general visible design block, and the
// key of its type.
#pragma once

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks {

inline constexpr const char* kGraphicTypeKey = "//velmar.qor/graphic";

// Marks graphic blocks; all their state lives in other components.
struct GraphicProps : BaseDesignBlockProps {
  bool operator==(const GraphicProps&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::GraphicProps>;
