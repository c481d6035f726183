// The engine's audio mixer: every sound of the scene's audio blocks and
// video fills mixed into interleaved 32-bit float frames at 48000 Hz with
// two channels. Each sound is a node on the context's graph that reads one
// data source (sound_source.h) and carries a started flag and a gain; the
// graph mixes the started nodes in the order of their handles. The graph is
// read offline on the engine thread (exports) or by the output device's
// thread of a Device context (output_device.h: the system's default output,
// which pulls the mix in periods of 480 frames); one lock serialises the two
// readers with each other and with the addition and removal of sounds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>
#include <string_view>

#include "engine/audio/sound_source.h"
#include "engine/model/audio/audio_context_type.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::resource {
class BufferRegistry;
}
namespace qor::codec {
class CodecService;
}

namespace qor::audio {

// Issued from one process-wide counter starting at 1, never reused.
using SoundHandle = std::uint32_t;

struct SoundNode {
  std::unique_ptr<SoundSource> source;
  std::atomic<bool> started{false};
  std::atomic<float> gain{1.0f};
  std::uint32_t decoderHandle = 0;  // for decoder-fed sounds
  // This period's frames of the sound, read before the mix adds them up.
  std::vector<float> period;
  std::uint64_t periodFrames = 0;
  SoundSourceKind kind() const { return source->kind(); }
};

class AudioContext {
 public:
  explicit AudioContext(AudioContextType type = AudioContextType::Offline);
  ~AudioContext();
  AudioContext(const AudioContext&) = delete;
  AudioContext& operator=(const AudioContext&) = delete;

  struct Impl;
  Result<Impl*> getImpl();
  AudioContextType type() const { return type_; }
  // 0 when the graph cannot be built.
  std::uint32_t getSampleRate();
  std::uint32_t getChannelCount();

  // The next frameCount frames of the mix; unread frames are silent.
  Result<std::uint64_t> readPCMFrames(float* out, std::uint32_t frameCount);
  // Builds the graph and opens and starts the output device of a Device
  // context: AUDIO.DEVICE_INIT_FAILED when the device cannot be opened (the
  // next call tries again), AUDIO.DEVICE_START_FAILED when its thread
  // cannot be started; either names ALSA's reason in front of its message.
  Result<void> ensureInitialized();
  // Stops and closes the output device; errors are dropped.
  void suspendAudioOutputDevice();
  bool isOutputDeviceRunning();
  // When the running output device's first frame is heard: nothing while
  // no device runs (an Offline context, a released device, a failed
  // start), the farthest time point while the device's thread has not
  // written its first period yet.
  std::optional<std::chrono::steady_clock::time_point> outputDeviceFirstFrameTime();
  // How many starts of the output device failed in a row since it last
  // ran; 0 while it runs and before the first attempt.
  std::uint32_t failedDeviceStarts();
  Result<bool> areDecoderSoundsReady(codec::CodecService& codec, std::uint64_t frameCount);
  Result<void> pollDecoderErrors(codec::CodecService& codec);

  // Sounds are created stopped. The seed drives the stretcher's phase
  // offsets below half speed, so that the same sound gives the same frames.
  // codec: "mp3" or "wav"; the sound keeps a share of the bytes. A file of
  // more channels than `maxFileChannels` ("audioDecoding/maxChannels"; 0 or
  // less: any) is refused (PcmFileDecoder::open).
  Result<SoundHandle> createSoundFromData(types::Data data, std::string_view codec, std::uint64_t seed = 1,
                                          int maxFileChannels = 0);
  Result<SoundHandle> createSoundFromBuffer(resource::BufferRegistry& registry, std::uint32_t bufferId,
                                            std::uint64_t seed = 1);
  Result<SoundHandle> createSoundFromDecoder(std::uint32_t decoder, std::uint32_t sampleRate,
                                             std::uint64_t lengthInFrames, codec::CodecService& codec,
                                             std::uint64_t seed = 1);

  Result<SoundNode*> getSound(SoundHandle handle);
  Result<void> destroySound(SoundHandle handle);
  // Playing opens and starts a released output device first; when it
  // cannot, AUDIO.DEVICE_RESUME_FAILED names the device's error (the first
  // frame the device plays holds the sound's frame at its position).
  Result<void> setSoundPlaying(SoundHandle handle, bool playing);
  Result<bool> isSoundPlaying(SoundHandle handle);
  // A looping sound plays its seconds [from, until) again and again: the
  // frame after the last one before `until` (or its end, when that comes
  // first or `until` is not above `from`) is the one at `from`, within
  // the same read and, for a stretched sound, the same stretch.
  Result<void> setSoundLooping(SoundHandle handle, bool looping, double from = 0.0,
                               double until = std::numeric_limits<double>::infinity());
  Result<void> setSoundVolume(SoundHandle handle, float volume);
  Result<float> getSoundVolume(SoundHandle handle);
  Result<void> setSoundSpeed(SoundHandle handle, float speed);
  Result<float> getSoundDuration(SoundHandle handle);
  Result<float> getSoundProgress(SoundHandle handle);
  Result<void> setSoundProgress(SoundHandle handle, float progress);
  std::size_t soundCount();

 private:
  Result<SoundHandle> addSound(std::unique_ptr<SoundSource> source, std::uint64_t seed, std::uint32_t decoder);
  // The output device's data callback; `user` is the record.
  static void deviceDataCallback(void* user, float* out, std::uint32_t frameCount);

  AudioContextType type_;
  std::uint32_t sampleRate_ = 48000;
  std::uint32_t channelCount_ = 2;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor::audio
