// The facade's image and document export: the arguments checked, the
// options handed to the export area's operation.
#include <functional>
#include <string>
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/export/image_export.h"
#include "engine/types/color.h"

namespace qor {

namespace {

// +0, -0 and every value in (0, 1]; NaN and infinities fail.
bool isMaskComponent(float value) { return value >= 0.0f && value <= 1.0f; }

}  // namespace

// The method returns void, so a result or an error reaches the caller through the callback, which
// is moved into the operation.
void QORExportApi::exportToBuffer(Block block, const std::string& mimeType,
                                  std::function<void(QORResult<types::Data>)> callback, const ExportOptions& options) {
  exports::exportBlock(servicesOf(facade()), toEntity(block), mimeType, options, std::move(callback));
}

void QORExportApi::exportWithColorMaskToBuffer(
    Block block, const std::string& mimeType, float maskColorR, float maskColorG, float maskColorB,
    std::function<void(QORResult<types::Data>, QORResult<types::Data>)> callback, const ExportOptions& options) {
  // Each component is tested by itself, before the export is started: 0, 0.5, 1 passes, while 0,
  // 0.5, 1.01 is refused because of the last one.
  if (!isMaskComponent(maskColorR) || !isMaskComponent(maskColorG) || !isMaskComponent(maskColorB)) {
    // The callback takes two results, so both carry the same error, and it runs before this method
    // returns.
    return callback(Error(ErrorId::ENCODE_MASK_COLOR_OUT_OF_RANGE), Error(ErrorId::ENCODE_MASK_COLOR_OUT_OF_RANGE));
  }
  // The mask has no alpha parameter; its colour is built as sRGB with alpha fixed at 1.
  exports::exportBlockWithColorMask(servicesOf(facade()), toEntity(block), mimeType,
                                    types::makeSRGBColor(maskColorR, maskColorG, maskColorB, 1.0f), options,
                                    std::move(callback));
}

}  // namespace qor
