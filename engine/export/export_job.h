// The state a running export carries from pass to pass, with the options
// the host passed (engine/model/export/export_options.h).
#pragma once

#include <memory>

#include "engine/model/export/export_options.h"

namespace qor::gfx {
class DocumentWriter;
}

namespace qor::exports {

// The options plus the state of a running export. A copy shares the PDF
// document.
struct ExportJob : ExportOptions {
  bool withColorMask = false;
  // Not null while the pages of one PDF export are drawn.
  std::shared_ptr<gfx::DocumentWriter> pdfDocument;
};

}  // namespace qor::exports
