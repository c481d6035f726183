// The engine service through which the engine reaches its audio context,
// with the switch that tells every consumer to leave audio alone while the
// host has paused the application.
#pragma once

#include <memory>
#include <utility>

#include "engine/core/service.h"

namespace qor::audio {

class AudioContext;

// Registered only when the engine has an audio context.
class AudioService final : public core::Service<AudioService> {
 public:
  explicit AudioService(std::shared_ptr<AudioContext> context) : context_(std::move(context)) {}
  const std::shared_ptr<AudioContext>& context() const { return context_; }
  // The context, or null while the application is paused.
  AudioContext* activeContext() const { return appIsPaused ? nullptr : context_.get(); }

  bool appIsPaused = false;

 private:
  std::shared_ptr<AudioContext> context_;
};

}  // namespace qor::audio
