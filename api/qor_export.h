// The export pipeline behind the facade's image and document export: the
// internal options a multi-page PDF carries from page to page, the result
// it delivers, and the pipeline itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/qor_export_options.h"
#include "engine/result/result.h"
#include "engine/types/data.h"
#include "engine/types/value_types.h"

namespace qor::gfx {
class DocumentWriter;
}

namespace qor {

// The public options plus the state of a running export. A copy shares the
// PDF document.
struct InternalExportOptions : ExportOptions {
  bool exportWithColorMask = false;
  // Pages still to be drawn into `pdfDocument`.
  std::vector<Block> remainingPages;
  std::int32_t pageCount = 1;
  types::Size2 largestPageSize;
  // Not null while the pages of one PDF export are drawn.
  std::shared_ptr<gfx::DocumentWriter> pdfDocument;
};

struct InternalExportResult {
  types::Data data;                 // the encoded file; empty for one page of a PDF
  std::optional<types::Data> mask;  // the encoded colour mask of a colour-mask export
  types::Size2 size;                // the export size before rounding
};

using InternalExportCompletion = std::function<void(const Result<InternalExportResult>&)>;

// Exports `block` as `mimeType`. The completion receives exactly one result:
// before the call returns, or from a later update() for an export that waits
// for loading resources. Whatever the export changes in the scene is put
// back before the completion runs.
void internalExport(QOR& api, Block block, const std::string& mimeType, InternalExportCompletion completion,
                    const InternalExportOptions& options);

}  // namespace qor
