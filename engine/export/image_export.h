// The image and document export of a block: PNG, JPEG, WebP, TGA, raw RGBA
// pixels, SVG or PDF (a scene gives one PDF page per page), and the same
// with a colour mask. The callback runs once, before the call returns or
// from a later update when the export waits for loading blocks; whatever
// the export changes in the scene is put back before it runs. A finished
// export is reported to usage tracking.
#pragma once

#include <functional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"
#include "engine/types/color.h"
#include "engine/types/data.h"

namespace qor::exports {

struct ExportOptions;

using ExportCallback = std::function<void(QORResult<types::Data>)>;
// The image, then the mask; on failure both carry the error.
using MaskedExportCallback = std::function<void(QORResult<types::Data>, QORResult<types::Data>)>;

// Errors: "BLOCK.UNKNOWN" and "BLOCK.NOT_ATTACHED_TO_SCENE" for a block that
// cannot be exported (checked again whenever the export tries again), then
// those of the format's pass.
void exportBlock(core::ServiceRegistry& services, ecs::Entity block, const std::string& mimeType,
                 const ExportOptions& options, ExportCallback callback);

// The export and a colour mask of it: pixels `maskColor` paints become that
// colour in the mask, all others white. The colour travels with the export
// (ExportJob), so the mask colour setting stays as it is, also while the
// export waits for loading blocks. Errors besides those of exportBlock: "ENCODE.SVG_COLOR_MASK_UNSUPPORTED",
// "ENCODE.COLOR_MASK_DISABLED" for a white mask colour and
// "ENCODE.COLOR_MASK_DATA_FAILED" when the mask does not encode.
void exportBlockWithColorMask(core::ServiceRegistry& services, ecs::Entity block, const std::string& mimeType,
                              const types::Color& maskColor, const ExportOptions& options,
                              MaskedExportCallback callback);

}  // namespace qor::exports
