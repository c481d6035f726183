// The state of the page audio export in progress, and its steps: each step
// sets the page's time for each 10 ms page audio frame, brings the sounds
// of the page to it and reads the mix of the frame; finalisation makes the
// WAV or M4A file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/export/audio_encode_service.h"

namespace qor::exports {
class AacFileEncoder;
}
namespace qor::audio {
class AudioContext;
}

namespace qor::encode {

struct PageAudioExport {
  bool running = false;
  bool finalizing = false;
  // A scene load or a new scene replaced the page's scene: the next step
  // ends the export, and the page id (which may name a page of the new
  // scene) gets neither its time nor its children back.
  bool replaced = false;
  double frameDuration = 0.01;
  // The page time of the first sample mixed: the time offset as asked, not
  // rounded to the frames of the mix, or the page's start after the
  // silence that an offset before it begins with.
  double startTime = 0.0;
  // The first 10 ms frame that is mixed (the frames before it hold that
  // silence), and the frames of 1 / 48000 s the silence lasts.
  std::int32_t firstMixFrame = 0;
  std::size_t leadFrames = 0;
  std::int32_t currentFrame = 0;
  std::int32_t encodedFrames = 0;
  // The 10 ms frames the mix steps through, the last of them reaching past
  // the sound's end unless its duration is a whole number of them.
  std::int32_t totalFrames = 0;
  // The frames of 1 / 48000 s the file holds: its duration's, rounded (at
  // least one).
  std::size_t fileFrames = 0;
  ecs::Entity page = ecs::nullEntity;
  // What the export is the sound of: the page, or the branch it narrowed
  // the page to.
  ecs::Entity target = ecs::nullEntity;
  AudioEncodeOptions options;
  AudioProgress progress;
  AudioDone done;
  std::shared_ptr<PageRestorationState> restoration;
  // The page's playback time before the export (none when it had none),
  // which it gets back with the result.
  std::optional<double> previousTime;
  std::vector<float> pcmSamples;
  std::unique_ptr<exports::AacFileEncoder> encoder;
  // Bumped by every start, so that a step queued by an earlier export does
  // nothing.
  std::uint64_t generation = 0;
};

struct PageAudioSteps {
  static void step(AudioEncodeService& service, core::ServiceRegistry& services, std::uint64_t generation);
  static void finalize(AudioEncodeService& service, core::ServiceRegistry& services);
  static void pollEncoder(AudioEncodeService& service, core::ServiceRegistry& services, std::uint64_t generation);
  static void deliver(AudioEncodeService& service, core::ServiceRegistry& services, Result<types::Data> result);
  static void queue(AudioEncodeService& service, core::ServiceRegistry& services, std::uint64_t generation,
                    void (*function)(AudioEncodeService&, core::ServiceRegistry&, std::uint64_t));
  // Ends the export with "ENCODE.CANCELLED_BY_BLOCK_ERROR" when a block of
  // the target's hierarchy failed; false when none did.
  static bool refuseFailedBlock(AudioEncodeService& service, core::ServiceRegistry& services);
  static bool renderFrames(AudioEncodeService& service, core::ServiceRegistry& services,
                           audio::AudioContext& context);
};

}  // namespace qor::encode
