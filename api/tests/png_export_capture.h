// A PNG export started through the facade whose answer a test keeps: the
// decoded picture, or the id of the error the export failed with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "api/qor.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/image_decoding.h"

namespace qor::testing {

struct PngExportCapture {
  std::optional<gfx::Bitmap> image;
  std::optional<std::string> error;
  bool answered() const { return image.has_value() || error.has_value(); }
};

// Starts exporting `block` to PNG with the default options; the answer
// lands in `capture`, which must outlive the export. Bytes that do not
// decode count as an error.
inline void startPngExport(QOR& qor, Block block, PngExportCapture& capture) {
  qor.exportToBuffer(
      block, "image/png",
      [&capture](QORResult<types::Data> result) {
        if (!result.hasValue()) {
          capture.error = std::string(result.error().id());
          return;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(result.value().bytes.get());
        if (auto decoded = gfx::decodeImage(std::span(bytes, result.value().size))) {
          capture.image = std::move(*decoded);
        } else {
          capture.error = "the exported PNG does not decode";
        }
      },
      ExportOptions{});
}

}  // namespace qor::testing
