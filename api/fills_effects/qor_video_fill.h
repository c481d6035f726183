// The file URI and the source set of a video fill, served by the keys
// "fill/video/fileURI" and "fill/video/sourceSet". The writes also point the
// fill's playback source at the new media: the file URI only while the
// source set is empty, a source set always (its narrowest source). The
// writes need a valid block with VideoFill and VideoFillSource; the reads
// only VideoFill.
#pragma once

#include <string>

#include "api/qor.h"
#include "engine/types/value_types.h"

namespace qor {

QORResult<std::string> getVideoFillFileURI(QOR& qor, Block block);
QORResult<void> setVideoFillFileURI(QOR& qor, Block block, const std::string& uri);
QORResult<types::SourceSet> getVideoFillSourceSet(QOR& qor, Block block);
// "BLOCK.SOURCE_SET_EMPTY" for an empty set; nothing is written then.
QORResult<void> setVideoFillSourceSet(QOR& qor, Block block, types::SourceSet sourceSet);

}  // namespace qor
