// The private record of the audio context: the sound table, the lock that
// serialises the graph's readers and the table's changes, and the output
// device of a Device context.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/audio_context.h"
#include "engine/audio/mix_worker.h"
#include "engine/audio/output_device.h"

namespace qor::audio {

struct AudioContext::Impl {
  std::uint32_t sampleRate = 48000;
  std::uint32_t channelCount = 2;
  bool hasOutputDevice = false;
  bool deviceNeedsInit = false;
  // Held by every read of the graph and by every change of `sounds`.
  std::mutex graphMutex;
  std::map<SoundHandle, std::unique_ptr<SoundNode>> sounds;
  // Shares the reads of a period's sounds; their sum is taken in the
  // table's order, so the mix does not depend on which thread read what.
  MixWorker worker;
  std::vector<SoundNode*> playing;
  std::vector<SoundNode*> readOrder;

  // The output device while it is open (deviceNeedsInit false); its
  // thread reads the mix through deviceDataCallback.
  std::unique_ptr<OutputDevice> device;
  // Failed starts since the device last ran.
  std::uint32_t failedStarts = 0;

  ~Impl();
  // With graphMutex held: mixes frameCount frames into out.
  std::uint64_t mix(float* out, std::uint64_t frameCount);
  // Opens a released device without starting its thread.
  Result<void> openAudioOutputDevice();
  // Opens a released device and starts its thread.
  Result<void> startAudioOutputDevice();
  Result<void> suspendAudioOutputDevice();
};

}  // namespace qor::audio
