// The registry of block-type objects. Owed by the design-block model, which
// gives the block-type interface its operations and registers the built-in
// block types. Until then the interface has no operations and the registry
// starts, and stays, empty.
#pragma once

#include <string>

#include "engine/core/registry.h"
#include "engine/core/service.h"
#include "engine/shells/shell.h"

namespace qor::designblocks {

// The stateless object of one block type.
class IDesignBlock {
 public:
  virtual ~IDesignBlock() = default;
};

// Block-type objects by type key ("//velmar.qor/<kind>"), in the order
// they were added.
class DesignBlocksRegistry : public core::Service<DesignBlocksRegistry>,
                             public core::Registry<IDesignBlock, std::string>,
                             public shells::Shell {};

}  // namespace qor::designblocks
