// Why a video decoding pipeline stopped, when its decoder element would
// not take the stream: GStreamer itself only says "Internal data stream
// error." (the stream could not be linked or negotiated). The parser's
// caps carry the stream's profile; the decoder element's sink template
// lists the profiles it reads.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qor::codec {

// GStreamer's name of an H.264 profile from the sequence parameter set's
// profile_idc and constraint flags ("high-4:4:4" for 244).
std::string h264ProfileName(std::uint8_t profileIdc, std::uint8_t constraints);

// Names the profile and the decoder element that refused it, when the
// decoder does not read the profile that the parser announced (or, before
// it announced one, `containerProfile`); nothing when it does. `hevc` for
// an H.265 stream, else H.264.
std::optional<std::string> describeDecoderRefusal(GstElement* parser, GstElement* decoder, bool hevc,
                                                  const std::string& containerProfile);

}  // namespace qor::codec
