// The options of the image and document export methods, as the host passes
// them.
#pragma once

#include <cstdint>
#include <string>

namespace qor {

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

}  // namespace qor
