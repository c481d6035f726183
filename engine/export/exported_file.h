// What one export delivers: the encoded file, the colour mask of a
// colour-mask export and the size the export measured.
#pragma once

#include <optional>

#include "engine/types/data.h"
#include "engine/types/value_types.h"

namespace qor::exports {

struct ExportedFile {
  types::Data data;                 // the encoded file; empty for one page of a PDF
  std::optional<types::Data> mask;  // the encoded colour mask of a colour-mask export
  types::Size2 size;                // the export size before rounding
};

}  // namespace qor::exports
