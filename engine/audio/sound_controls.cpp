// The per-sound operations of the audio context: lookup, removal, play and
// stop, looping, gain, speed, duration and position.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/audio/audio_context.h"
#include "engine/audio/audio_context_impl.h"

namespace qor::audio {

Result<SoundNode*> AudioContext::getSound(SoundHandle handle) {
  QOR_TRY(Impl * impl, getImpl());
  auto it = impl->sounds.find(handle);
  if (it == impl->sounds.end()) return Error(ErrorId::AUDIO_INVALID_SOUND_HANDLE);
  return it->second.get();
}

Result<void> AudioContext::destroySound(SoundHandle handle) {
  QOR_TRY_VOID(getSound(handle));
  std::unique_ptr<SoundNode> node;
  {
    std::lock_guard lock(impl_->graphMutex);
    auto it = impl_->sounds.find(handle);
    node = std::move(it->second);
    impl_->sounds.erase(it);
  }
  node->source->quiesce();
  return {};
}

namespace {

// The failed resume, with the device's reason and its error as the cause.
Error resumeFailure(const Error& cause) {
  Error error(ErrorId::AUDIO_DEVICE_RESUME_FAILED);
  error.entries()[0].context = cause.entries()[0].context;
  error.appendCause(cause);
  return error;
}

}  // namespace

Result<void> AudioContext::setSoundPlaying(SoundHandle handle, bool playing) {
  QOR_TRY(SoundNode * node, getSound(handle));
  if (!playing || !impl_->deviceNeedsInit) {
    node->started.store(playing);
    return {};
  }
  // The sound is started between the device's opening and the start of its
  // thread, so the first period that the device plays begins with it.
  if (auto opened = impl_->openAudioOutputDevice(); !opened.hasValue()) return resumeFailure(opened.error());
  const bool was = node->started.exchange(true);
  if (auto started = impl_->startAudioOutputDevice(); !started.hasValue()) {
    node->started.store(was);
    return resumeFailure(started.error());
  }
  return {};
}

Result<bool> AudioContext::isSoundPlaying(SoundHandle handle) {
  QOR_TRY(Impl * impl, getImpl());
  if (impl->hasOutputDevice && impl->deviceNeedsInit) return false;
  QOR_TRY(SoundNode * node, getSound(handle));
  return node->started.load();
}

Result<void> AudioContext::setSoundLooping(SoundHandle handle, bool looping, double from, double until) {
  QOR_TRY(SoundNode * node, getSound(handle));
  if (!looping) {
    node->source->setLoop(std::nullopt);
    return {};
  }
  const double rate = double(node->source->sampleRate());
  // A buffer not there yet has no length: its end is wherever it ends.
  const std::uint64_t length = node->source->length().value_or(std::numeric_limits<std::uint64_t>::max());
  // Seconds to the nearest frame within the sound; what is not a time in
  // it (NaN, infinite, past its end) is its end.
  auto frameOf = [&](double seconds, std::uint64_t otherwise) {
    if (std::isnan(seconds) || !(seconds > 0.0)) return std::isnan(seconds) ? otherwise : std::uint64_t{0};
    const double frame = std::round(seconds * rate);
    return frame < double(length) ? std::uint64_t(frame) : length;
  };
  LoopRange range{frameOf(from, 0), frameOf(until, length)};
  if (range.end <= range.start) range.end = length;
  node->source->setLoop(range);
  return {};
}

Result<void> AudioContext::setSoundVolume(SoundHandle handle, float volume) {
  QOR_TRY(SoundNode * node, getSound(handle));
  node->gain.store(volume < 0.0f || std::isnan(volume) ? 0.0f : volume);
  return {};
}

Result<float> AudioContext::getSoundVolume(SoundHandle handle) {
  QOR_TRY(SoundNode * node, getSound(handle));
  return node->gain.load();
}

Result<void> AudioContext::setSoundSpeed(SoundHandle handle, float speed) {
  QOR_TRY(SoundNode * node, getSound(handle));
  node->source->setSpeed(double(speed));
  return {};
}

Result<float> AudioContext::getSoundDuration(SoundHandle handle) {
  QOR_TRY(SoundNode * node, getSound(handle));
  const auto length = node->source->length();
  const std::uint32_t rate = node->source->sampleRate();
  if (!length || rate == 0) return Error(ErrorId::AUDIO_DATA_SOURCE_NO_DURATION);
  return float(*length) / float(rate);
}

Result<float> AudioContext::getSoundProgress(SoundHandle handle) {
  QOR_TRY(SoundNode * node, getSound(handle));
  const std::uint32_t rate = node->source->sampleRate();
  if (rate == 0) return 0.0f;
  return float(node->source->cursor()) / float(rate);
}

Result<void> AudioContext::setSoundProgress(SoundHandle handle, float progress) {
  QOR_TRY(SoundNode * node, getSound(handle));
  auto duration = getSoundDuration(handle);
  if (!duration.hasValue() || !(duration.value() > 0.0f)) return Error(ErrorId::AUDIO_DATA_SOURCE_NO_DURATION);
  const std::uint64_t length = *node->source->length();
  const double fraction = std::clamp(double(progress / duration.value()), 0.0, 1.0);
  // To the nearest frame: a time in float seconds is a little off a frame's.
  node->source->seek(std::uint64_t(std::llround(fraction * double(length))));
  return {};
}

}  // namespace qor::audio
