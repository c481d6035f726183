// Reading a track's sample table: the sample description and, per sample
// in decode order, its size, file offset, decode and composition times and
// whether it is a sync sample. Every count and offset is checked against
// its box and the file before it is used.
#pragma once

#include <cstdint>

#include "engine/media/mp4_box_cursor.h"
#include "engine/media/mp4_box_reader.h"

namespace qor::media::mp4box {

// Reads the payload of an 'stbl' box into `track`, for a file of
// `fileSize` bytes; false for a malformed table.
bool readSampleTable(Bytes stbl, std::uint64_t fileSize, MP4Track& track);

}  // namespace qor::media::mp4box
