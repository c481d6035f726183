// Timeline editing and media into blocks: splitting a timed block
// (engine/operations/block_split.h), audio blocks from a video's tracks
// (engine/operations/audio_from_video.h) and caption blocks from a subtitle
// file (engine/operations/caption_import.h).
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/audio_from_video.h"
#include "engine/operations/block_split.h"
#include "engine/operations/caption_import.h"

namespace qor {

// The operation works on entities, so its result, a new entity or an error, is turned back into a
// facade handle by toBlockResult.
QORResult<Block> QORTimelineApi::split(Block block, double time, const operations::SplitOptions& options) {
  return toBlockResult(operations::split(servicesOf(facade()), toEntity(block), time, options));
}

QORResult<Block> QORTimelineApi::createAudioFromVideo(Block block, std::int32_t trackIndex,
                                                      const operations::AudioFromVideoOptions& options) {
  return toBlockResult(operations::createAudioFromVideo(servicesOf(facade()), toEntity(block), trackIndex, options));
}

// Takes no track index, unlike createAudioFromVideo, and so answers with a list of blocks rather
// than one.
QORResult<std::vector<Block>> QORTimelineApi::createAudiosFromVideo(Block block,
                                                                    const operations::AudioFromVideoOptions& options) {
  return toBlocksResult(operations::createAudiosFromVideo(servicesOf(facade()), toEntity(block), options));
}

// Nothing is returned directly: both the created blocks and a failure arrive through the
// completion.
void QORTimelineApi::createCaptionsFromURI(const std::string& uri,
                                           std::function<void(QORResult<std::vector<Block>>)> completion) {
  // The completion is moved into the callback, which then owns it, so it stays callable even if
  // the operation runs it after this function has returned.
  operations::createCaptionsFromURI(servicesOf(facade()), uri,
                                    [completion = std::move(completion)](Result<std::vector<ecs::Entity>> blocks) {
                                      // Success and error take the same path, with entities
                                      // converted to handles just before the caller sees them.
                                      completion(toBlocksResult(std::move(blocks)));
                                    });
}

}  // namespace qor
