// The ID3v2 tag at the start of an MP3 file, checked before anything reads
// past it: its declared size (its header, 28 bits of size and a footer when
// flagged) must lie within the file. The decoder skips tags without
// reading them (it would take a buffer of the declared size, up to 256 MiB,
// for each), and the frame index reads on past a tag it cannot skip,
// finding frames in the tag's bytes; a tag that does not fit is the one
// that tells why the file holds no sound, at every door that reads MP3.
#pragma once

#include <optional>

#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::media {

// Nothing for a file without a tag at its start, or whose tag fits;
// "COMPUTE.MP3_PARSE_TRACK_DATA_FAILED" saying what the tag declares
// otherwise.
std::optional<Error> checkId3Tag(const types::Data& data);

}  // namespace qor::media
