// The facade's export of a block's sound.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_result_flavours.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/audio_export.h"

namespace qor {

// Checks the block, gathers the time range and the caller's options into one encoder record and
// starts the engine's audio export. Errors and the finished data both arrive through the result
// callback, since nothing is returned.
void QORExportApi::exportAudioToBuffer(Block block, double timeOffset, double duration, const std::string& mimeType,
                                       std::function<void(std::int32_t, std::int32_t, std::int32_t)> progress,
                                       std::function<void(QORResult<types::Data>)> result,
                                       const ExportAudioOptions& options) {
  auto& services = servicesOf(facade());
  // Here result has not been moved yet, so it can still be called with the error.
  if (auto error = isInvalid(services.get<entities::SceneEntitiesService>(), block)) return result(std::move(*error));
  encode::AudioEncodeOptions encode;
  encode.sampleRate = options.sampleRate;
  encode.numberOfChannels = options.numberOfChannels;
  encode.skipEncoding = options.skipEncoding;
  encode.timeOffset = timeOffset;
  encode.duration = duration;
  // The engine reports a Result and the caller expects a QORResult, so the lambda owns the
  // callback and converts between them.
  exports::exportAudio(services, toEntity(block), mimeType, encode, std::move(progress),
                       [result = std::move(result)](Result<types::Data> file) { result(toFacadeResult(std::move(file))); });
}

}  // namespace qor
