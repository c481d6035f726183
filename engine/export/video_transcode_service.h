// The video transcode service: registered in every engine, since the
// resource systems and the video load service look it up; it has no
// operations of its own.
#pragma once

#include "engine/core/service.h"

namespace qor::transcode {

class VideoTranscodeService : public core::Service<VideoTranscodeService> {};

}  // namespace qor::transcode
