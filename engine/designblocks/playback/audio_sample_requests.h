// Serves the waveform requests of audio blocks and video fills
// (AudioSampleRequest): the request's source is opened once its media has
// loaded and read forward from the first frame of the range, at most ten
// blocks of 1024 frames per pass, into waveform values handed out chunk by
// chunk (waveform_levels.h). A request ends after its last chunk, or with
// an error through its callback: a source that cannot be read, media
// without sound, or an entity given another source meanwhile.
#pragma once

#include "engine/core/core_fwd.h"

namespace qor::editor {

void handlePendingAudioThumbnailRequests(core::ServiceRegistry& services);

}  // namespace qor::editor
