// The options of an export that the host passes with an image or document
// export, an audio export and a video export.
#pragma once

#include <cstdint>
#include <string>

namespace qor::exports {

struct ExportOptions {
  float jpegQuality = 0.9f;           // 0..1, used as a percentage
  float webpQuality = 1.0f;           // 0..1; 1 writes lossless WebP
  std::int32_t pngCompressionLevel = 5;  // zlib level 0..9
  bool useTargetSize = false;         // scale to cover the target size instead of the design unit
  float targetWidth = 0.0f;           // pixels
  float targetHeight = 0.0f;          // pixels
  bool exportPdfWithHighCompatibility = true;
  bool exportPdfWithUnderlayer = false;
  std::string underlayerSpotColorName;
  float underlayerOffset = 0.0f;
  float underlayerRenderRatio = 1.0f;
  float underlayerMaxError = 2.0f;
  bool allowTextOverhang = false;
  bool exportPdfWithDeviceCMYK = false;
};

// The options of an audio export that the host sets.
struct ExportAudioOptions {
  std::int32_t sampleRate = 48000;
  std::int32_t numberOfChannels = 2;
  bool skipEncoding = false;
};

// The options of a video export that the host sets.
struct ExportVideoOptions {
  std::int32_t h264Profile = 77;
  std::int32_t h264Level = 52;
  std::int32_t videoBitrate = 0;  // bits per second; 0: chosen from the frame size
  std::int32_t audioBitrate = 0;  // bits per second; below 1: 128000
  float framerate = 30.0f;
  bool useTargetSize = false;
  float targetWidth = 0.0f;
  float targetHeight = 0.0f;
  std::uint8_t videoCodec = 0;  // 0 H.264, 1 H.265 (refused by the encoder)
  bool allowTextOverhang = false;
};

}  // namespace qor::exports
