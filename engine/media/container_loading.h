// Turning a loaded resource into a media container without a service: the
// MIME type the resource loaders detected chooses Lottie, MP3, WAV,
// animated PNG or GIF. Everything else (MP4 included) is refused, so the
// video load service falls back to the MP4 demuxer.
#pragma once

#include <memory>
#include <string>

#include "engine/gfx/codec/image_decoding.h"
#include "engine/media/av_container.h"
#include "engine/resources/resource.h"

namespace qor::compute {

// "ASSET.RESOURCE_NOT_READY", "ASSET.RESOURCE_DATA_UNAVAILABLE",
// "ASSET.UNSUPPORTED_MIME_TYPE" or the loader's own error. GIF and animated
// PNG frames decode within `limits`.
Result<std::shared_ptr<IAVContainer>> loadWithoutService(const resource::Resource& resource,
                                                         const gfx::DecodeLimits& limits);
// The same from the file's bytes (on any thread: it touches nothing else).
Result<std::shared_ptr<IAVContainer>> loadContainerBytes(types::MimeType mimeType, const types::Data& bytes,
                                                         const gfx::DecodeLimits& limits);
// Whether files of this type are opened here; a failure then is the file's,
// not a cue to try the MP4 demuxer.
bool loadsWithoutService(types::MimeType mimeType);
// Whether the MP4 demuxer is to try a file of this type that is not opened
// here: a sound or video type (MP4 and QuickTime files, a type named by the
// file's extension alone) or none the loaders could place. A file known to
// be something else (a picture, a font, a document, WebM or Matroska) is
// refused for what it is.
bool demuxerMayRead(types::MimeType mimeType);
// Why a file of a type the demuxer does not read is no sound or video:
// "the file is image/png, which the engine does not read as sound or video".
std::string unreadableMediaReason(types::MimeType mimeType);

}  // namespace qor::compute
