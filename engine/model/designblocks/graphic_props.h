// The props of the graphic block, the general visible design block, and the
// key of its type.
#pragma once

#include "engine/model/designblocks/components.h"

namespace qor::designblocks {

inline constexpr const char* kGraphicTypeKey = "//velmar.qor/graphic";

// Marks graphic blocks; all their state lives in other components.
struct GraphicProps : BaseDesignBlockProps {
  bool operator==(const GraphicProps&) const = default;
};

}  // namespace qor::designblocks
