#include "engine/designblocks/blocks/media_effect_animation_block_forms.h"

#include <glm/vec2.hpp>

#include "engine/result/error.h"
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

void writeAdjustments(Out& archive, const Adjustments& a, bool enabled) {
  writeBool(archive, "enabled", enabled);
  writeVersion(archive, kAdjustmentsVersion);
  writeFloat(archive, "brightness", a.brightness);
  writeFloat(archive, "saturation", a.saturation);
  writeFloat(archive, "exposure", a.exposure);
  writeFloat(archive, "contrast", a.contrast);
  writeFloat(archive, "gamma", a.gamma);
  writeFloat(archive, "shadows", a.shadows);
  writeFloat(archive, "highlights", a.highlights);
  writeFloat(archive, "whites", a.whites);
  writeFloat(archive, "blacks", a.blacks);
  writeFloat(archive, "clarity", a.clarity);
  writeFloat(archive, "temperature", a.temperature);
  writeFloat(archive, "sharpness", a.sharpness);
}

std::optional<bool> readAdjustments(In& archive, Adjustments& adjustments) {
  const std::int16_t version = readVersion(archive);
  std::optional<bool> enabled;
  if (version >= 2) enabled = readBool(archive, "enabled");
  Adjustments a = adjustments;
  a.brightness = readFloat(archive, "brightness");
  a.saturation = readFloat(archive, "saturation");
  a.exposure = readFloat(archive, "exposure");
  a.contrast = readFloat(archive, "contrast");
  a.gamma = readFloat(archive, "gamma");
  a.shadows = readFloat(archive, "shadows");
  a.highlights = readFloat(archive, "highlights");
  a.whites = readFloat(archive, "whites");
  a.blacks = readFloat(archive, "blacks");
  a.clarity = readFloat(archive, "clarity");
  a.temperature = readFloat(archive, "temperature");
  a.sharpness = readFloat(archive, "sharpness");
  adjustments = a;
  return enabled;
}

void writeCrossCut(Out& archive, const CrossCut& crossCut, bool enabled) {
  writeBool(archive, "enabled", enabled);
  writeVersion(archive, kCrossCutVersion);
  writeFloat(archive, "slices", crossCut.slices);
  writeFloat(archive, "offset", crossCut.offset);
  writeFloat(archive, "speedV", crossCut.speedV);
  writeFloat(archive, "time", crossCut.time);
}

std::optional<bool> readCrossCut(In& archive, CrossCut& crossCut) {
  const std::int16_t version = readVersion(archive);
  std::optional<bool> enabled;
  if (version >= 2) enabled = readBool(archive, "enabled");
  CrossCut next = crossCut;
  next.slices = readFloat(archive, "slices");
  next.offset = readFloat(archive, "offset");
  next.speedV = readFloat(archive, "speedV");
  next.time = readFloat(archive, "time");
  crossCut = next;
  return enabled;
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
