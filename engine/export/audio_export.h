// The engine operation behind the facade's audio export: a scene exports
// its first page; the engine is in the export render mode until the result
// is delivered, which restores the mode it had.
#pragma once

#include <string_view>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/export/audio_encode_service.h"

namespace qor::exports {

// mimeText: "audio/wav", "audio/mp4" or "audio/x-m4a"; anything else is
// refused by the service ("ENCODE.AUDIO_MIME_TYPE_INVALID").
void exportAudio(core::ServiceRegistry& services, ecs::Entity block, std::string_view mimeText,
                 encode::AudioEncodeOptions options, encode::AudioProgress progress, encode::AudioDone done);

}  // namespace qor::exports
