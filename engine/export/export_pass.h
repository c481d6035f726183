// One pass of an image or document export over one block: the block
// unhidden and its hierarchy marked, the scene brought up to date for an
// export of the format and its loads started (a page of a PDF finds that
// done by the document's export, exportPreparedPass), then, when nothing is loading
// and nothing failed, the area measured and the block drawn into a raster
// surface, an SVG document or a page of the job's PDF document (with the
// page's underlayer when asked for). Everything the pass changes is put
// back when it ends, on every way out.
#pragma once

#include <string>
#include <variant>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/up_to_date.h"
#include "engine/export/exported_file.h"
#include "engine/result/result.h"
#include "engine/types/mime_type.h"

namespace qor::exports {

struct ExportJob;

// Something in the hierarchy is still loading: the pass is to be tried
// again later.
struct Pending {};
using PassOutcome = std::variant<Pending, Result<ExportedFile>>;

PassOutcome exportPass(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene, types::MimeType mimeType,
                       const ExportJob& job);

// The pass over one page of a document whose export brought the scene up to
// date and started its loads for all its pages at once (`fresh` is the
// witness of that pass): the page's pass only checks them.
PassOutcome exportPreparedPass(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene,
                               types::MimeType mimeType, const ExportJob& job,
                               const entities::UpToDate& fresh);

}  // namespace qor::exports
