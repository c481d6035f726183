// The image file URI of an image fill, bound by the property table, and the
// crop refresh of the blocks that show a fill whose sources changed.
#pragma once

#include <string>

#include "api/qor.h"
#include "engine/core/core_fwd.h"

namespace qor::types {
enum class ContentFillMode : std::uint8_t;
}

namespace qor {

// "BLOCK.IMAGE_FILL_UNSUPPORTED" for a block without ImageFill. The setter
// stores any text and starts no loading itself.
QORResult<std::string> getFillImageFileURI(QOR& qor, Block block);
QORResult<void> setFillImageFileURI(QOR& qor, Block block, const std::string& uri);

// For every croppable design block that shows `fill`: an implicit systems
// update, then the content fill mode `mode` applied afresh (crop recomputed
// from the fill's source size).
void applyContentFillModeToConnectedBlocks(core::ServiceRegistry& services, Block fill, types::ContentFillMode mode);
// The same in each block's own content fill mode, which it keeps: a Cover or
// Contain block goes on following its frame, a Crop block (or one without a
// mode) gets the covering crop. Used when a fill's first source arrives.
void refitConnectedBlocks(core::ServiceRegistry& services, Block fill);

}  // namespace qor
