// The document forms of the camera, audio, conical gradient, adjustments,
// cross-cut and the six animation props: what their block types write into
// a block's JSON object and read back, at every version. A read that fails
// throws as the value forms do (types/json_forms.h) and leaves its targets
// as they were. Beyond the archive's checks a read refuses values the
// engine cannot use: enumeration numbers outside their enumeration, and a
// camera zoom level or pixel ratio that is not positive or a negative
// resolution.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/utils/archive_fwd.h"

#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/types/gradient.h"

namespace qor::designblocks::moreforms {

using Out = cereal::JSONOutputArchive;
using In = cereal::JSONInputArchive;

inline constexpr int kCameraVersion = 3;
inline constexpr int kAudioVersion = 3;
inline constexpr int kConicalGradientVersion = 1;
inline constexpr int kAdjustmentsVersion = 2;
inline constexpr int kCrossCutVersion = 2;
inline constexpr int kBaselineVersion = 1;
inline constexpr int kBlockSwipeTextVersion = 1;
inline constexpr int kBlurAnimationVersion = 2;
inline constexpr int kCropZoomVersion = 2;
inline constexpr int kBlurLoopVersion = 1;
inline constexpr int kBreathingLoopVersion = 1;

// "version", "resolution" {"version", "width", "height"}, "zoomLevel",
// "pixelRatio" and a default "clearColor" (never read). Reading returns the
// document's version; version 1 keeps the pixel ratio it is given.
void writeCamera(Out& archive, const Camera& camera);
std::int16_t readCamera(In& archive, Camera& camera);

// "version", "fileURI", "language". Version 1 documents carry the playback
// settings, returned in `legacyPlayback`; version 1 and 2 have no language
// (the one given is kept).
struct LegacyPlayback {
  bool looping = false;
  bool muted = false;
  float volume = 1.0f;
  bool operator==(const LegacyPlayback&) const = default;
};
void writeAudio(Out& archive, const Audio& audio);
std::int16_t readAudio(In& archive, Audio& audio, std::optional<LegacyPlayback>& legacyPlayback);

// "version", "gradient" (the stops) and "centerPoint" {"version", "x", "y"}.
// Reading replaces the stops with the document's.
void writeConicalGradient(Out& archive, const ConicalGradient& gradient, const types::GradientBase& stops);
void readConicalGradient(In& archive, ConicalGradient& gradient, types::GradientBase& stops);

// Effects write "enabled" before "version". Reading gives the "enabled" of
// version 2 and later documents, nothing for older ones.
void writeAdjustments(Out& archive, const Adjustments& adjustments, bool enabled);
std::optional<bool> readAdjustments(In& archive, Adjustments& adjustments);
void writeCrossCut(Out& archive, const CrossCut& crossCut, bool enabled);
std::optional<bool> readCrossCut(In& archive, CrossCut& crossCut);

void writeBaselineAnimation(Out& archive, const BaselineAnimation& props);
void readBaselineAnimation(In& archive, BaselineAnimation& props);
void writeBlockSwipeTextAnimation(Out& archive, const BlockSwipeTextAnimation& props);
void readBlockSwipeTextAnimation(In& archive, BlockSwipeTextAnimation& props);
// Version 1 has no "fade": it reads as false.
void writeBlurAnimation(Out& archive, const BlurAnimation& props);
void readBlurAnimation(In& archive, BlurAnimation& props);
// Version 1 has no "fade": it reads as false.
void writeCropZoomAnimation(Out& archive, const CropZoomAnimation& props);
void readCropZoomAnimation(In& archive, CropZoomAnimation& props);
void writeBlurLoopAnimation(Out& archive, const BlurLoopAnimation& props);
void readBlurLoopAnimation(In& archive, BlurLoopAnimation& props);
void writeBreathingLoopAnimation(Out& archive, const BreathingLoopAnimation& props);
void readBreathingLoopAnimation(In& archive, BreathingLoopAnimation& props);

}  // namespace qor::designblocks::moreforms
