// The facade's video export of a page.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_result_flavours.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/video_export.h"

namespace qor {

// Checks the block, copies the time range and the caller's options into one encoder record and
// starts the engine's video export. Progress goes to the caller's function as it is, while the
// finished file passes through a lambda that converts the engine's result type.
void QORExportApi::exportVideoToBuffer(Block block, double timeOffset, double duration, const std::string& mimeType,
                                       std::function<void(std::int32_t, std::int32_t, std::int32_t)> progress,
                                       std::function<void(QORResult<types::Data>)> result,
                                       const ExportVideoOptions& options) {
  auto& services = servicesOf(facade());
  // An invalid block ends the call through the result callback, before any option is read.
  if (auto error = isInvalid(services.get<entities::SceneEntitiesService>(), block)) return result(std::move(*error));
  encode::VideoEncodeOptions encode;
  encode.framerate = options.framerate;
  encode.timeOffset = timeOffset;
  encode.duration = duration;
  encode.h264Profile = options.h264Profile;
  encode.h264Level = options.h264Level;
  encode.videoBitrate = options.videoBitrate;
  encode.audioBitrate = options.audioBitrate;
  encode.videoCodec = options.videoCodec;
  // The size options belong to the nested area record. Width and height are copied even when
  // useTargetSize is false, so the flag has to travel with them.
  encode.area.useTargetSize = options.useTargetSize;
  encode.area.targetWidth = options.targetWidth;
  encode.area.targetHeight = options.targetHeight;
  encode.area.allowTextOverhang = options.allowTextOverhang;
  exports::exportVideo(services, toEntity(block), mimeType, encode, std::move(progress),
                       [result = std::move(result)](Result<types::Data> file) { result(toFacadeResult(std::move(file))); });
}

}  // namespace qor
