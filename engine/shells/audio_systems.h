// The audio graph an engine may be created with and the service that keeps
// it. Owed by the audio and playback area: until it is built the context is
// an empty object and the service only holds it.
#pragma once

#include <memory>
#include <utility>

#include "engine/core/service.h"
#include "engine/core/shell.h"

namespace qor::audio {

class AudioContext {
 public:
  virtual ~AudioContext() = default;
};

// Registered only when the engine has an audio context.
class AudioService final : public core::Service<AudioService>, public shells::Shell {
 public:
  explicit AudioService(std::shared_ptr<AudioContext> context) : context_(std::move(context)) {}
  const std::shared_ptr<AudioContext>& context() const { return context_; }

 private:
  std::shared_ptr<AudioContext> context_;
};

}  // namespace qor::audio
