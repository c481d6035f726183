/*
 * Mixes the started sounds into interleaved float frames and drives the output device that plays
 * them. The graph's record is built on first use by getImpl. Two readers end in the same Impl::mix
 * under graphMutex: readPCMFrames on its caller's thread and deviceDataCallback on the device's.
 * The device moves between released and open along with deviceNeedsInit: opening clears the flag,
 * while a failed start or a suspend drops the device and sets it again.
 */
#include "engine/audio/audio_context.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/audio/audio_context_impl.h"
#include "engine/media/codec_service.h"

namespace qor::audio {

namespace {

// Reads one node's frames for this period (a looping source goes back to
// its loop's start by itself).
std::uint64_t readNode(SoundNode& node, float* out, std::uint64_t frameCount, std::uint32_t channels) {
  std::uint64_t done = 0;
  // A source may give fewer frames than asked, so it is read until the period is full or it gives
  // none. Offsets are in samples: after 100 stereo frames the next read writes at sample 200. What
  // stays unread keeps the zeros the caller put there.
  while (done < frameCount) {
    const ReadResult result = node.source->read(out + done * channels, frameCount - done);
    if (result.frames == 0) break;
    done += result.frames;
  }
  return done;
}

}  // namespace

// A Device context builds its record here, but no device is opened before ensureInitialized or
// another start asks for it.
AudioContext::AudioContext(AudioContextType type) : type_(type) {
  if (type_ == AudioContextType::Device && !getImpl().hasValue()) {
    std::puts("Failed to initialize audio context");
  }
}

AudioContext::~AudioContext() = default;

// The device goes first, while graphMutex is free: its thread takes that lock in the callback, and
// closing waits for the thread, so holding the lock here would deadlock. Then every source is
// quiesced before the first one is destroyed.
AudioContext::Impl::~Impl() {
  (void)suspendAudioOutputDevice();
  std::lock_guard lock(graphMutex);
  for (auto& [handle, node] : sounds) node->source->quiesce();
  sounds.clear();
}

Result<AudioContext::Impl*> AudioContext::getImpl() {
  if (impl_) return impl_.get();
  impl_ = std::make_unique<Impl>();
  impl_->sampleRate = sampleRate_;
  impl_->channelCount = channelCount_;
  impl_->hasOutputDevice = type_ != AudioContextType::Offline;
  // True from the start for a context with a device, so the first ensureInitialized opens it;
  // false for an Offline one, where that call does nothing.
  impl_->deviceNeedsInit = impl_->hasOutputDevice;
  return impl_.get();
}

std::uint32_t AudioContext::getSampleRate() { return getImpl().hasValue() ? sampleRate_ : 0; }
std::uint32_t AudioContext::getChannelCount() { return getImpl().hasValue() ? channelCount_ : 0; }

std::uint64_t AudioContext::Impl::mix(float* out, std::uint64_t frameCount) {
  const std::size_t samples = std::size_t(frameCount) * channelCount;
  std::fill(out, out + samples, 0.0f);
  playing.clear();
  for (auto& [handle, node] : sounds) {
    // The flag is read once per period: a sound stopped during the mix is still heard to the
    // period's end. The raw pointers hold only while graphMutex keeps the table unchanged.
    if (node->started.load()) playing.push_back(node.get());
  }
  auto readOne = [&](SoundNode& node) {
    node.period.assign(samples, 0.0f);
    node.periodFrames = readNode(node, node.period.data(), frameCount, channelCount);
  };
  if (playing.size() >= 2) {
    // The stretched sounds cost most: they are handed out first.
    readOrder = playing;
    std::stable_partition(readOrder.begin(), readOrder.end(), [](SoundNode* n) { return n->source->stretches(); });
    // Each index is handed out once, whichever thread asks: with three sounds the takers get 0, 1
    // and 2, and a taker that gets 3 leaves. The lambda refers to locals and the sum below reads
    // its results, so the run must be over before this block ends.
    std::atomic<std::size_t> next{0};
    worker.run([&] {
      for (std::size_t i = next++; i < readOrder.size(); i = next++) readOne(*readOrder[i]);
    });
  } else {
    for (SoundNode* node : playing) readOne(*node);
  }
  // Only the frames really read are added: 300 frames of a 480-frame stereo period add 600
  // samples, and the other 360 get nothing from this sound. The gain is loaded once, so a volume
  // change takes effect between periods.
  for (SoundNode* node : playing) {
    const float gain = node->gain.load();
    for (std::size_t i = 0; i < std::size_t(node->periodFrames) * channelCount; ++i) out[i] += node->period[i] * gain;
  }
  return frameCount;
}

Result<std::uint64_t> AudioContext::readPCMFrames(float* out, std::uint32_t frameCount) {
  QOR_TRY(Impl * impl, getImpl());
  if (frameCount == 0) return std::uint64_t{0};
  std::lock_guard lock(impl->graphMutex);
  try {
    return impl->mix(out, frameCount);
  } catch (const std::bad_alloc&) {
    // The mix may have stopped halfway, so the whole output is silenced before the error is
    // returned.
    std::fill(out, out + std::size_t(frameCount) * channelCount_, 0.0f);
    std::printf("ERROR - Failed to read PCM frames from node graph (%d)\n", int(ReadStatus::OutOfMemory));
    return Error(ErrorId::AUDIO_PCM_READ_FAILED, {{"resultCode", std::int64_t(ReadStatus::OutOfMemory)}});
  }
}

// There is no result to return an error through, so a period that runs out of memory is played as
// silence and the device goes on.
void AudioContext::deviceDataCallback(void* user, float* out, std::uint32_t frameCount) {
  auto& impl = *static_cast<Impl*>(user);
  try {
    std::lock_guard lock(impl.graphMutex);
    impl.mix(out, frameCount);
  } catch (const std::bad_alloc&) {
    std::fill(out, out + std::size_t(frameCount) * impl.channelCount, 0.0f);
  }
}

namespace {

// A device error that names ALSA's reason in front of its message.
Error deviceError(ErrorId id, const std::string& reason) {
  Error error(id);
  error.entries()[0].context = "ALSA: " + reason;
  return error;
}

}  // namespace

Result<void> AudioContext::Impl::openAudioOutputDevice() {
  if (!hasOutputDevice || !deviceNeedsInit) return {};
  auto opened = OutputDevice::open(sampleRate, channelCount, &AudioContext::deviceDataCallback, this);
  if (!opened) {
    ++failedStarts;
    // deviceNeedsInit stays true on this path, which lets the next call try again.
    return deviceError(ErrorId::AUDIO_DEVICE_INIT_FAILED, opened.error());
  }
  device = std::move(*opened);
  deviceNeedsInit = false;
  return {};
}

Result<void> AudioContext::Impl::startAudioOutputDevice() {
  if (!hasOutputDevice) return {};
  // A failed open has already counted itself and returns here, so an attempt adds at most one: two
  // failed opens and then a failed start give 3, and the next success sets 0.
  QOR_TRY_VOID(openAudioOutputDevice());
  if (auto started = device->start(); !started) {
    device.reset();
    deviceNeedsInit = true;
    ++failedStarts;
    return deviceError(ErrorId::AUDIO_DEVICE_START_FAILED, started.error());
  }
  failedStarts = 0;
  return {};
}

// Call it without graphMutex held, since the device's thread may be waiting for that lock.
Result<void> AudioContext::Impl::suspendAudioOutputDevice() {
  if (!hasOutputDevice || deviceNeedsInit) return {};
  // Returns once the device's thread has ended.
  device.reset();
  deviceNeedsInit = true;
  return {};
}

Result<void> AudioContext::ensureInitialized() {
  QOR_TRY(Impl * impl, getImpl());
  if (impl->deviceNeedsInit) return impl->startAudioOutputDevice();
  return {};
}

void AudioContext::suspendAudioOutputDevice() {
  if (auto impl = getImpl(); impl.hasValue()) (void)impl.value()->suspendAudioOutputDevice();
}

std::uint32_t AudioContext::failedDeviceStarts() {
  auto impl = getImpl();
  return impl.hasValue() ? impl.value()->failedStarts : 0;
}

std::optional<std::chrono::steady_clock::time_point> AudioContext::outputDeviceFirstFrameTime() {
  // Asks without building the graph of a context that has none yet.
  if (impl_ == nullptr || impl_->device == nullptr || !impl_->device->isStarted()) return std::nullopt;
  if (auto heard = impl_->device->firstFrameHeardAt()) return heard;
  return std::chrono::steady_clock::time_point::max();
}

// True once the device is open, even if its thread was not started; outputDeviceFirstFrameTime
// also asks isStarted.
bool AudioContext::isOutputDeviceRunning() {
  auto impl = getImpl();
  return impl.hasValue() && impl.value()->hasOutputDevice && !impl.value()->deviceNeedsInit;
}

Result<bool> AudioContext::areDecoderSoundsReady(codec::CodecService& codec, std::uint64_t frameCount) {
  QOR_TRY(Impl * impl, getImpl());
  // Stopped sounds are checked too: the started flag plays no part here.
  for (auto& [handle, node] : impl->sounds) {
    if (node->kind() != SoundSourceKind::Decoder) continue;
    const std::uint32_t h = node->decoderHandle;
    const std::uint64_t available = codec.getAvailableAudioFrames(h);
    const std::uint64_t cursor = codec.getAudioCursor(h);
    const std::uint64_t length = node->source->length().value_or(0);
    // The test keeps the unsigned subtraction from wrapping when the cursor is past the length.
    // With length 48000 and cursor 47900, 100 frames remain, so a need of 480 is cut to 100. An
    // unknown length counts as 0 and needs nothing.
    const std::uint64_t remaining = cursor < length ? length - cursor : 0;
    // A stretched sound reads ahead of the frame heard (sound_source.h).
    // The length counts the packets' frames, which may be more than the
    // decoder gives (it drops an encoder's priming): once it has decoded
    // all, what it holds is all there is.
    const std::uint64_t needed = std::min(node->source->inputNeeded(frameCount), remaining);
    if (available < needed && !codec.hasAudioDecoderDecodedAll(h)) return false;
  }
  return true;
}

// The first error ends the loop, so the sounds after it are not polled in this call.
Result<void> AudioContext::pollDecoderErrors(codec::CodecService& codec) {
  QOR_TRY(Impl * impl, getImpl());
  for (auto& [handle, node] : impl->sounds) {
    if (node->kind() != SoundSourceKind::Decoder) continue;
    QOR_TRY_VOID(codec.pollAudioDecoderErrors(node->decoderHandle));
  }
  return {};
}

std::size_t AudioContext::soundCount() {
  auto impl = getImpl();
  return impl.hasValue() ? impl.value()->sounds.size() : 0;
}

}  // namespace qor::audio
