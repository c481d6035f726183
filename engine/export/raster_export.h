// The raster formats of an export (PNG, JPEG, WebP, TGA and the pixels
// themselves): the block drawn into a surface of the export area's size,
// read back and encoded, after the memory checks. A colour-mask export
// draws twice, the second time with the mask colour painted white, and
// derives the mask from the difference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/export/exported_file.h"
#include "engine/result/result.h"
#include "engine/types/mime_type.h"

namespace qor::exports {

struct ExportArea;
struct ExportJob;

// The largest side of a raster output: the compute context's texture
// limit, else the drawing layer's.
std::int32_t rasterSideLimit(core::ServiceRegistry& services);

// The refusal of an area larger than the format holds (a WebP file is at
// most 16383 pixels on either side), made before anything is drawn.
std::optional<Error> rasterFormatRefusal(types::MimeType mimeType, const ExportArea& area);

Result<ExportedFile> exportRaster(core::ServiceRegistry& services, ecs::Entity block, types::MimeType mimeType,
                                  const ExportJob& job, const ExportArea& area);

}  // namespace qor::exports
