// The audio export: the sound of a page, track, group or block as a WAV
// file of 32-bit float samples or an M4A file (AAC in MP4), at 48000 Hz in
// two channels. A track, group or block export narrows its page to the page
// child that holds it, for the target's time window, and puts the page's
// children back once the result is delivered. The page export renders the
// mix offline, 10 ms page audio frames at a time, at most one second per
// update pass; one page export runs at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/entities/connection_disposable.h"
#include "engine/result/result.h"
#include "engine/types/data.h"
#include "engine/types/mime_type.h"

namespace qor::encode {

struct AudioEncodeOptions {
  std::int32_t sampleRate = 48000;
  std::int32_t numberOfChannels = 2;
  double timeOffset = 0.0;
  // 0 or less: the whole length of the target.
  double duration = 0.0;
  types::MimeType mimeType = types::MimeType::Unknown;
  bool skipEncoding = false;
};

// (rendered, encoded, total) page audio frames.
using AudioProgress = std::function<void(std::int32_t, std::int32_t, std::int32_t)>;
using AudioDone = std::function<void(Result<types::Data>)>;

struct PageRestorationState {
  ecs::Entity page = ecs::nullEntity;
  std::vector<ecs::Entity> savedChildren;
};

struct PageAudioExport;

// Whether a page export may mix `seconds` of sound, checked before it
// starts: at most 86400 seconds ("ENCODE.AUDIO_DURATION_TOO_LONG"), and no
// larger than the setting "audioExport/maxOutputMiB" takes.
std::optional<Error> checkPageMix(core::ServiceRegistry& services, double seconds);

class AudioEncodeService : public core::Service<AudioEncodeService> {
 public:
  AudioEncodeService();
  ~AudioEncodeService() override;

  // Every result, success or error, reaches `done` once; the errors of the
  // checks before this returns, the rest in later update passes.
  void encodeAudio(core::ServiceRegistry& services, ecs::Entity block, const AudioEncodeOptions& options,
                   AudioProgress progress, AudioDone done);
  void encodeAudioFromPage(core::ServiceRegistry& services, ecs::Entity page, const AudioEncodeOptions& options,
                           AudioProgress progress, AudioDone done);
  bool isExporting() const;
  // Ends the running page export, in its next step, when a scene load or a
  // new scene replaces the scene of its page (scene_replacement_watch.h).
  void watchSceneReplacements(core::ServiceRegistry& services);

 private:
  friend struct PageAudioSteps;
  void encodeAudioFromBranch(core::ServiceRegistry& services, ecs::Entity target, const AudioEncodeOptions& options,
                             AudioProgress progress, AudioDone done);
  // The page export of `page` for the sound of `target` (the page itself,
  // or the branch the page was narrowed to), whose hierarchy must hold no
  // failed block.
  void startPageExport(core::ServiceRegistry& services, ecs::Entity page, ecs::Entity target,
                       const AudioEncodeOptions& options, AudioProgress progress, AudioDone done);

  std::shared_ptr<PageRestorationState> restorationState_;
  std::unique_ptr<PageAudioExport> export_;
  entities::ConnectionDisposable sceneReplacements_;
};

}  // namespace qor::encode
