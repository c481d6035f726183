// Usage tracking: records what an engine is used for (tracking started, an
// image export, a video export) as usage events.
//
// An engine's tracking is off until `initialize` makes it the sender or
// `setTrackingMetadata` makes it a recorder. The sender queues its events
// (`events`, oldest first), keeps a copy of the last 20 in the process-wide
// key/value store under "VELMAR_EVENTS", and posts the queue as one JSON
// document to "<endpoint>/event" from `update`. A recorder never sends: it
// appends each event to the stored list, where the sender of the process
// picks it up. Invariant: `inFlightEvents` holds copies of the events of
// the request in flight and is empty while there is none (`requestHandle`
// -1); events are told apart by id alone.
//
// The engine has no built-in endpoint: the sender posts only to the base
// that the host set (overrideTrackingEndpoint); without one the events stay
// queued and stored, and nothing leaves the process.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/model/tracking/tracking_metadata.h"
#include "engine/result/result.h"
#include "engine/tracking/tracking_event.h"

namespace qor::platform {
class IPlatformService;
}  // namespace qor::platform

namespace qor::fetch {
class FetchAsyncService;
}  // namespace qor::fetch

namespace qor::storage {
class StorageService;
}  // namespace qor::storage

namespace qor::tracking {

// The key of the stored list in the process-wide store.
inline constexpr const char* kTrackingStorageKey = "VELMAR_EVENTS";

class TrackingService : public core::Service<TrackingService> {
 public:
  // Whole seconds since the Unix epoch.
  using Clock = std::function<std::int64_t()>;

  TrackingService(platform::IPlatformService& platform, fetch::FetchAsyncService& fetch,
                  storage::StorageService& storage);

  // Makes this engine the sender with a new session id and queues an
  // "engine_loaded" event; events stored by earlier engines join the queue.
  void initialize(const std::string& userId, const std::string& deviceId);
  // Makes this engine a recorder with the given identity; its endpoint is
  // kept as the endpoint override.
  void setTrackingMetadata(const TrackingMetadata& metadata);
  // The identity; "UTILS.TRACKING_NOT_ENABLED" while tracking is off.
  Result<TrackingMetadata> getTrackingMetadata() const;
  // The base URL that events are posted to (plus "/event").
  void overrideTrackingEndpoint(const std::string& endpoint);

  void trackImageExport(std::int32_t width, std::int32_t height, std::int32_t pageCount, const std::string& format);
  void trackVideoExport(std::int32_t width, std::int32_t height, const std::string& format, float fps,
                        float duration);
  // Records one event with `data` as its "eventData". Dropped while
  // tracking is off.
  void trackEvent(TrackingEventType type, const TrackingEventData& data);

  // The sender's step, once per update pass: restores stored events when
  // idle, starts a request, and settles a finished or timed-out one.
  void update();
  // Whether update has anything to do: the sender restores, sends and
  // settles events on its own clock.
  bool isBusy() const { return started && isSender; }
  // Releases the request in flight.
  void reset() override;

  // The queue, oldest first.
  const std::vector<TrackingEvent>& queuedEvents() const { return events; }
  // Replaces the real-time clock (tests).
  void setClock(Clock clock) { clock_ = std::move(clock); }

 private:
  std::int64_t now() const;
  void restoreQueuedEvents();
  void persistQueuedEvents();
  void trackEngineLoaded();
  void sendQueuedEvents();

  platform::IPlatformService& platformService;
  fetch::FetchAsyncService& fetchService;
  storage::StorageService& storageService;
  bool started = false;
  bool isSender = false;
  std::optional<std::int64_t> lastFailureTime;
  std::optional<std::int64_t> requestTime;
  std::optional<std::int64_t> idleSince;
  std::optional<std::string> userId;
  std::optional<std::string> sessionId;
  std::optional<std::string> deviceId;
  std::vector<TrackingEvent> events;
  std::vector<TrackingEvent> inFlightEvents;
  std::optional<std::string> endpoint;
  std::int32_t requestHandle = -1;
  // The ids of the stored list as this engine last wrote it.
  std::vector<std::string> persistedIds_;
  Clock clock_;
};

}  // namespace qor::tracking
