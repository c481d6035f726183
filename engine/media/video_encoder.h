// The H.264 encoder of video exports: a GStreamer pipeline (app source of
// RGBx frames, converter, the H.264 encoder of the codec element set, app
// sink of byte-stream access units). Frames are stamped from a frame
// counter and the rate as a fraction; the sink collects the access units on
// its streaming thread under the encoder's lock until they are taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/result/result.h"

namespace qor::codec {

struct VideoEncoderSettings {
  std::string codec;  // "avc1" and the profile and level, as MP4 names it
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float fps = 30.0f;
  std::int32_t bitrate = 0;  // bits per second; 0 picks one from the size
};

// The bit rate picked for a frame size and rate when none is given.
std::uint32_t defaultVideoBitrate(std::uint32_t width, std::uint32_t height, float fps);

class H264EncoderPipeline {
 public:
  // "CODEC.VIDEO_ENCODER_INVALID_RESOLUTION", "CODEC.UNKNOWN_CODEC_STRING",
  // "CODEC.UNSUPPORTED_CODEC_STRING" (H.265), "CODEC.VIDEO_ENCODER_CREATE_FAILED"
  // for a rate that is not positive and finite, the GStreamer creation errors.
  static Result<std::unique_ptr<H264EncoderPipeline>> create(const VideoEncoderSettings& settings);
  ~H264EncoderPipeline();

  // One frame of width x height x 4 bytes; "ENCODE.VIDEO_FRAME_FAILED" for
  // another size or a refused buffer.
  Result<void> encode(const std::uint8_t* pixels, std::uint64_t size);
  // The same without a copy: the frame's buffer shares the pixels until the
  // encoder is done with them; nobody may change them meanwhile.
  Result<void> encode(std::shared_ptr<const std::byte[]> pixels, std::uint64_t size);
  void finish();
  // None while encoding; the pipeline's error, or success at its end.
  std::optional<Result<void>> poll();
  std::vector<std::vector<std::uint8_t>> takeAccessUnits();
  std::uint64_t frameByteSize() const;
  std::uint32_t bitrate() const;
  // The encoder's element name, and whether it was told to hold no frames
  // back (an encoder with look-ahead).
  const std::string& encoderName() const;
  bool zeroLatency() const;

  struct Impl;

 private:
  H264EncoderPipeline();
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor::codec
