// The loading state a text block's fonts give the block: while a font it
// shows is loading the block is pending (exports wait for it), a font that
// failed puts the block in an error state naming the font.
#pragma once

#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/text/font_source.h"

namespace qor::designblocks {

// The entity a text block's font state is kept on: the block's root element
// when it names a live one, else the block.
ecs::Entity textFontStateTarget(core::ServiceRegistry& services, ecs::Entity block);

// Records `state` of the font at `uri` (as the text names it, variation
// fragment included) on `target`: pending and waiting on `uri`, failed with
// `uri`, or ready (`uri` empty), which ends a pending or error state of an
// earlier report.
void reportTextFontState(core::ServiceRegistry& services, ecs::Entity target, text::FontDataState state,
                         const std::string& uri);

}  // namespace qor::designblocks
