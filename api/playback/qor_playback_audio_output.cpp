// The facade's sound output: the output device, the failures it reports
// and the pause switch.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_result_flavours.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/playback/audio_playback.h"
#include "engine/events/event_subscription_service.h"

namespace qor {

QORResult<void> QORPlaybackApi::startAudioOutputDevice() {
  return toFacadeResult(editor::startAudioOutputDevice(servicesOf(facade())));
}

Subscription QORPlaybackApi::subscribeToAudioDeviceFailure(std::function<void(const Error&)> callback) {
  // An empty callback hears nothing.
  auto adapter = [callback = std::move(callback)](const Error& error) {
    if (callback) callback(error);
  };
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToAudioDeviceFailure(
      std::move(adapter));
}

void QORPlaybackApi::setAppIsPaused(bool paused) { editor::setAppIsPaused(servicesOf(facade()), paused); }

}  // namespace qor
