// Reading a track's sample description: the first sample entry, with the
// size of a visual entry and its decoder configuration and colour, or the
// channels and rate of an audio entry and its elementary stream descriptor.
#pragma once

#include "engine/media/mp4_box_cursor.h"
#include "engine/media/mp4_box_reader.h"

namespace qor::media::mp4box {

// Reads the payload of an 'stsd' box into `track`, whose handler is known;
// false for a malformed entry.
bool readSampleDescription(Bytes payload, MP4Track& track);

}  // namespace qor::media::mp4box
