// The sample descriptions ("stsd") of the MP4 writers: H.264 video ("avc1"
// with its avcC) and MPEG-4 audio ("mp4a" with an esds naming the object
// type, the bit rate and the decoder-specific info).
#pragma once

#include <cstdint>
#include <span>

namespace qor::media {

class Mp4BoxWriter;
struct Mp4AudioFormat;

void writeAvc1SampleEntry(Mp4BoxWriter& w, std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> avcConfiguration);
void writeMp4aSampleEntry(Mp4BoxWriter& w, const Mp4AudioFormat& format);

}  // namespace qor::media
