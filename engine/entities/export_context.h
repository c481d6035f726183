// What an export is, carried down by the request of each of its drawings
// (entities::FrameRequest) and by the offscreen pass that prepares it, so
// that the systems and the drawing read it from the request in hand rather
// than from state set beside it for the time of the export.
#pragma once

#include <optional>

#include "engine/result/result.h"
#include "engine/types/color.h"
#include "engine/types/mime_type.h"

namespace qor::entities {

struct ExportContext {
  // The drawing makes a file: blocks whose `exportable` flag is off are left
  // out and every page clips its content.
  bool exporting = false;
  // The format of the file; Unknown when the drawing makes none. An SVG
  // document takes the scene's frame straight, without an isolation layer.
  types::MimeType format = types::MimeType::Unknown;
  // The second pass of a colour-mask export: solid fill, stroke and text
  // colours equal to this colour are painted white, without anti-aliasing.
  std::optional<types::Color> maskedColor;
  // Where the drawing records the first budget it could not keep (the
  // memory a fill's effects need, checked before they take it), which the
  // export fails with: the export's, for the time of the drawing; none
  // outside exports, whose drawing leaves such a fill's effects out.
  std::optional<Error>* refusal = nullptr;
};

}  // namespace qor::entities
