// Turns the MP4 file behind a resource's data provider into an MP4
// container. A file that arrives by ranges is read as far as its bytes are
// there: a missing range is asked for and the attempt answers NotReady, to
// be repeated later. A complete file that cannot be read fails at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "engine/core/service.h"
#include "engine/media/av_container.h"
#include "engine/media/mp4_demuxer.h"
#include "engine/resources/resource.h"

namespace qor::compute {

enum class VideoDemuxingStatus : std::int32_t { NotReady = 0, Ready = 1, Failed = 2 };

struct VideoDemuxingResult {
  VideoDemuxingStatus status = VideoDemuxingStatus::Failed;
  std::shared_ptr<IAVContainer> container;  // set with Ready
  // With Failed: why the file is no video the engine plays.
  std::string failure;
};

// A new container, or the demuxer handed back while bytes it asked for are
// on their way.
using ContainerOrDemuxer = std::variant<std::unique_ptr<IAVContainer>, std::unique_ptr<media::MP4Demuxer>>;

class VideoDemuxingService : public core::Service<VideoDemuxingService> {
 public:
  VideoDemuxingResult demuxResource(const resource::Resource& resource) const;
  void demuxResourceWithCallback(const resource::Resource& resource,
                                 const std::function<void(VideoDemuxingResult)>& callback) const;
  // Reads and analyses the file; errors for files the engine cannot play
  // ("UTILS.MP4_OPEN_FAILED", "COMPUTE.MP4_DURATION_ZERO",
  // "COMPUTE.MP4_TIMESCALE_ZERO", "UTILS.MP4_VIDEO_CODEC_UNSUPPORTED",
  // "COMPUTE.VIDEO_UNSUPPORTED_AUDIO_TRACKS").
  static Result<ContainerOrDemuxer> demuxMP4(std::unique_ptr<media::MP4Demuxer> demuxer,
                                             const media::MP4ReadFunction& read);
};

// The read function over a demuxer's bytes: its fileData when the file is
// in memory, else its data provider's available ranges (asking for missing
// ones).
media::ReadStatus readDemuxerBytes(media::MP4Demuxer& demuxer, std::uint64_t offset, std::uint8_t* destination,
                                   std::size_t size);

}  // namespace qor::compute
