#include "engine/designblocks/blocks/media_effect_animation_block_forms.h"

#include <glm/vec2.hpp>

#include "engine/result/error.h"
#include "engine/types/float_fields.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks::moreforms {

using namespace types::jsonfields;

namespace {

float readPositive(In& archive, const char* name) {
  const float value = readFloat(archive, name);
  if (!(value > 0.0f)) failOutOfRange(name);
  return value;
}

float readNonNegative(In& archive, const char* name) {
  const float value = readFloat(archive, name);
  if (!(value >= 0.0f)) failOutOfRange(name);
  return value;
}

types::Color defaultClearColor() { return types::Color{types::ColorSpace::sRGB, {0.0f, 0.0f, 0.0f, 0.0f}, {}, 1.0f, {}}; }

}  // namespace

void writeCamera(Out& archive, const Camera& camera) {
  writeVersion(archive, kCameraVersion);
  archive.setNextName("resolution");
  archive.startNode();
  writeVersion(archive, 1);
  writeFloat(archive, "width", camera.resolution.width);
  writeFloat(archive, "height", camera.resolution.height);
  archive.finishNode();
  writeFloat(archive, "zoomLevel", camera.zoomLevel);
  writeFloat(archive, "pixelRatio", camera.pixelRatio);
  archive(cereal::make_nvp("clearColor", defaultClearColor()));
}

std::int16_t readCamera(In& archive, Camera& camera) {
  const std::int16_t version = readVersion(archive);
  Camera next = camera;
  readNode(archive, "resolution", [&] {
    readVersion(archive);
    next.resolution.width = readNonNegative(archive, "width");
    next.resolution.height = readNonNegative(archive, "height");
  });
  next.zoomLevel = readPositive(archive, "zoomLevel");
  if (version >= 2) next.pixelRatio = readPositive(archive, "pixelRatio");
  camera = next;
  return version;
}

void writeAudio(Out& archive, const Audio& audio) {
  writeVersion(archive, kAudioVersion);
  writeString(archive, "fileURI", audio.fileURI);
  writeString(archive, "language", audio.language);
}

std::int16_t readAudio(In& archive, Audio& audio, std::optional<LegacyPlayback>& legacyPlayback) {
  const std::int16_t version = readVersion(archive);
  std::optional<LegacyPlayback> playback;
  if (version == 1) {
    LegacyPlayback values;
    values.looping = readBool(archive, "looping");
    values.muted = readBool(archive, "muted");
    values.volume = readFloat(archive, "volume");
    playback = values;
  }
  Audio next = audio;
  next.fileURI = readString(archive, "fileURI");
  if (version >= 3) next.language = readString(archive, "language");
  audio = std::move(next);
  legacyPlayback = playback;
  return version;
}

void writeConicalGradient(Out& archive, const ConicalGradient& gradient, const types::GradientBase& stops) {
  writeVersion(archive, kConicalGradientVersion);
  archive.setNextName("gradient");
  archive.startNode();
  types::serializeGradientColorStops(archive, stops);
  archive.finishNode();
  archive.setNextName("centerPoint");
  archive.startNode();
  types::serializeVec2(archive, glm::vec2(gradient.centerPointX, gradient.centerPointY));
  archive.finishNode();
}

void readConicalGradient(In& archive, ConicalGradient& gradient, types::GradientBase& stops) {
  readVersion(archive);
  std::vector<types::GradientColorStop> nextStops;
  readNode(archive, "gradient", [&] {
    readVersion(archive);
    guardKind("colorStops", [&] { types::deserializeGradientColorStops(archive, nextStops); });
  });
  ConicalGradient next = gradient;
  readNode(archive, "centerPoint", [&] {
    readVersion(archive);
    next.centerPointX = readFloat(archive, "x");
    next.centerPointY = readFloat(archive, "y");
  });
  stops.colorStops = std::move(nextStops);
  gradient = next;
}

namespace {

const FloatField<Adjustments> kAdjustmentsFields[] = {
    {"brightness", &Adjustments::brightness}, {"saturation", &Adjustments::saturation},
    {"exposure", &Adjustments::exposure},     {"contrast", &Adjustments::contrast},
    {"gamma", &Adjustments::gamma},           {"shadows", &Adjustments::shadows},
    {"highlights", &Adjustments::highlights}, {"whites", &Adjustments::whites},
    {"blacks", &Adjustments::blacks},         {"clarity", &Adjustments::clarity},
    {"temperature", &Adjustments::temperature}, {"sharpness", &Adjustments::sharpness},
};
const FloatField<CrossCut> kCrossCutFields[] = {
    {"slices", &CrossCut::slices},
    {"offset", &CrossCut::offset},
    {"speedV", &CrossCut::speedV},
    {"time", &CrossCut::time},
};

// "enabled" (from version 2) and the version come before the fields.
template <typename R, std::size_t N>
void writeSwitchableFloats(Out& archive, const R& record, bool enabled, int version,
                           const FloatField<R> (&fields)[N]) {
  writeBool(archive, "enabled", enabled);
  writeVersion(archive, version);
  writeFloatFields(archive, record, fields);
}
template <typename R, std::size_t N>
std::optional<bool> readSwitchableFloats(In& archive, R& record, const FloatField<R> (&fields)[N]) {
  const std::int16_t version = readVersion(archive);
  std::optional<bool> enabled;
  if (version >= 2) enabled = readBool(archive, "enabled");
  readFloatFields(archive, record, fields);
  return enabled;
}

}  // namespace

void writeAdjustments(Out& archive, const Adjustments& adjustments, bool enabled) {
  writeSwitchableFloats(archive, adjustments, enabled, kAdjustmentsVersion, kAdjustmentsFields);
}

std::optional<bool> readAdjustments(In& archive, Adjustments& adjustments) {
  return readSwitchableFloats(archive, adjustments, kAdjustmentsFields);
}

void writeCrossCut(Out& archive, const CrossCut& crossCut, bool enabled) {
  writeSwitchableFloats(archive, crossCut, enabled, kCrossCutVersion, kCrossCutFields);
}

std::optional<bool> readCrossCut(In& archive, CrossCut& crossCut) {
  return readSwitchableFloats(archive, crossCut, kCrossCutFields);
}

void writeBaselineAnimation(Out& archive, const BaselineAnimation& props) {
  writeVersion(archive, kBaselineVersion);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
}

void readBaselineAnimation(In& archive, BaselineAnimation& props) {
  readVersion(archive);
  props.direction = readEnum(archive, "direction", BaselineAnimationDirection::Left);
}

void writeBlockSwipeTextAnimation(Out& archive, const BlockSwipeTextAnimation& props) {
  writeVersion(archive, kBlockSwipeTextVersion);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
  writeBool(archive, "useTextColor", props.useTextColor);
  archive(cereal::make_nvp("blockColor", props.blockColor));
}

void readBlockSwipeTextAnimation(In& archive, BlockSwipeTextAnimation& props) {
  readVersion(archive);
  BlockSwipeTextAnimation next = props;
  next.direction = readEnum(archive, "direction", BlockSwipeTextAnimationDirection::Left);
  next.useTextColor = readBool(archive, "useTextColor");
  readObject(archive, "blockColor", next.blockColor);
  props = std::move(next);
}

void writeBlurAnimation(Out& archive, const BlurAnimation& props) {
  writeVersion(archive, kBlurAnimationVersion);
  writeFloat(archive, "intensity", props.intensity);
  writeBool(archive, "fade", props.fade);
}

void readBlurAnimation(In& archive, BlurAnimation& props) {
  const std::int16_t version = readVersion(archive);
  BlurAnimation next = props;
  next.intensity = readFloat(archive, "intensity");
  next.fade = version >= 2 ? readBool(archive, "fade") : false;
  props = next;
}

void writeCropZoomAnimation(Out& archive, const CropZoomAnimation& props) {
  writeVersion(archive, kCropZoomVersion);
  writeFloat(archive, "scale", props.scale);
  writeBool(archive, "fade", props.fade);
}

void readCropZoomAnimation(In& archive, CropZoomAnimation& props) {
  const std::int16_t version = readVersion(archive);
  CropZoomAnimation next = props;
  next.scale = readFloat(archive, "scale");
  next.fade = version >= 2 ? readBool(archive, "fade") : false;
  props = next;
}

void writeBlurLoopAnimation(Out& archive, const BlurLoopAnimation& props) {
  writeVersion(archive, kBlurLoopVersion);
  writeFloat(archive, "intensity", props.intensity);
}

void readBlurLoopAnimation(In& archive, BlurLoopAnimation& props) {
  readVersion(archive);
  props.intensity = readFloat(archive, "intensity");
}

void writeBreathingLoopAnimation(Out& archive, const BreathingLoopAnimation& props) {
  writeVersion(archive, kBreathingLoopVersion);
  writeFloat(archive, "intensity", props.intensity);
}

void readBreathingLoopAnimation(In& archive, BreathingLoopAnimation& props) {
  readVersion(archive);
  props.intensity = readFloat(archive, "intensity");
}

}  // namespace qor::designblocks::moreforms
