// Registration of block types under their keys: the built-in block types
// that the main engine module registers, and those of the design-blocks
// module. Each key gets a new instance of its block class, in the fixed
// order of registration.
#pragma once

namespace qor::designblocks {

class DesignBlocksRegistry;

// The graphic, frame, fill, scene, camera and animation block types.
void registerBuiltInBlockTypes(DesignBlocksRegistry& registry);

// The page decorations, effects, blurs, stack, page, audio, text, track,
// shape, cutout, group, metrics and legacy block types: those of the
// design-blocks module (designblocks_module.h), which alone calls this.
void registerDesignBlocksModuleBlockTypes(DesignBlocksRegistry& registry);

}  // namespace qor::designblocks
