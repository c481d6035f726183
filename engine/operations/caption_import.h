// Caption blocks from a subtitle file (SubRip or WebVTT): one unattached
// caption block per cue, timed by the cue and holding its text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::resource {
struct Resource;
}

namespace qor::operations {

// Subtitle files above this size are refused ("UTILS.FILE_TOO_LARGE").
inline constexpr std::uint64_t kMaxCaptionFileBytes = 4ull << 20;

// The caption blocks of a loaded subtitle resource, in cue order; none
// while it is not ready. "UTILS.CAPTION_UNSUPPORTED_MIME",
// "UTILS.CAPTION_DATA_UNAVAILABLE", "UTILS.CAPTION_UTF16_INVALID_SIZE",
// "UTILS.CAPTION_PARSE_EMPTY", "UTILS.SETTING_LIMIT_EXCEEDED" for more cues
// than "captions/maxCues" or a cue text longer than "text/maxLength"; no
// block is made on failure. A cue that ends before it starts lasts 0 s.
Result<std::vector<ecs::Entity>> createCaptionBlocksFromResource(core::ServiceRegistry& services,
                                                                 const resource::Resource& resource,
                                                                 const std::string& uri);

// Loads the file at `uri` and makes its caption blocks; the completion is
// called exactly once, at once or during a later update, and the file's
// resource entry is dropped after it. "BLOCK.CAPTIONS_DISABLED" while the
// setting "features/videoCaptionsEnabled" is off, "EDITOR.RESOURCE_URI_EMPTY"
// for a blank URI, "ENCODE.RESOURCE_LOAD_FAILED_WITH_REASON",
// "ENCODE.RESOURCE_DATA_EMPTY", "ENCODE.MIME_TYPE_INVALID", then the errors
// above.
void createCaptionsFromURI(core::ServiceRegistry& services, const std::string& uri,
                           std::function<void(Result<std::vector<ecs::Entity>>)> completion);

}  // namespace qor::operations
