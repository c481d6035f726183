// The document formats of an export: an SVG document of the block, and the
// pages of a PDF document, each drawn at its own size in points, closed
// into one file when the last page is in.
#pragma once

#include <cstdint>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/export/exported_file.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::gfx {
class DocumentWriter;
}

namespace qor::exports {

struct ExportArea;
struct ExportJob;

// A writer that fails says why in the error's context.
Result<ExportedFile> exportSvg(core::ServiceRegistry& services, ecs::Entity block, const ExportArea& area);

// One page of the job's PDF document; the file delivered is empty. Its
// pictures (fills with effects or a blur, drop shadows; with high
// compatibility also every fill other than a solid colour) are drawn at the
// scene's DPI (72 when it has none).
Result<ExportedFile> exportPdfPage(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene,
                                   const ExportJob& job, const ExportArea& area);

// The largest side a PDF page may rasterise to: the texture limit of a GPU
// compute context; none (0) on the CPU, whose PDF pictures are sized and
// capped one by one, or when the context names no limit.
std::int32_t pdfRenderLimit(core::ServiceRegistry& services);

// The bytes of the finished document: "ENCODE.PDF_CREATE_FAILED" when it
// does not close (its context says why: out of memory, Cairo's status,
// qpdf's message), "ENCODE.PDF_CREATE_FAILED_RESOURCES" when its bytes
// cannot be copied. A warning names each font whose text the document
// shows as outlines because it cannot be embedded: that text looks and sits
// as it should but cannot be selected or searched.
Result<types::Data> closePdfDocument(core::ServiceRegistry& services, gfx::DocumentWriter& document);

}  // namespace qor::exports
