// The state a running export carries from pass to pass, with the options
// the host passed (engine/model/export/export_options.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/model/export/export_options.h"
#include "engine/types/color.h"

namespace qor::gfx {
class DocumentWriter;
}

namespace qor::exports {

// The options plus the state of a running export. A copy shares the PDF
// document.
struct ExportJob : ExportOptions {
  // The colour a colour-masked export masks; none for a plain export.
  std::optional<types::Color> maskColor;
  // Not null while the pages of one PDF export are drawn.
  std::shared_ptr<gfx::DocumentWriter> pdfDocument;
  // Draws a hierarchy holding blocks in an error state as it stands (a
  // thumbnail), where a file export is refused.
  bool drawBlocksInError = false;
  // The scene's replacements when the export began (scene_replacement.h):
  // an export that waits ends when a load or a new scene replaced its scene.
  std::uint64_t sceneReplacements = 0;
};

}  // namespace qor::exports
