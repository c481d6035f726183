#include "engine/tracking/tracking_service.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "engine/commands/build_version.h"
#include "engine/platform/platform_service.h"
#include "engine/resources/fetch_async_service.h"
#include "engine/storage/storage_service.h"
#include "engine/types/uri.h"
#include "engine/utils/string_utils.h"

namespace qor::tracking {

namespace {

constexpr std::uint64_t kBackOffSeconds = 3;
constexpr std::uint64_t kRequestTimeoutSeconds = 4;
constexpr std::uint64_t kIdleRestoreSeconds = 11;

// Whole seconds from `since` to `now`; a clock that went backwards gives a
// huge number, so every threshold counts as reached.
std::uint64_t trackingSecondsSince(std::int64_t now, std::int64_t since) {
  return std::uint64_t(now) - std::uint64_t(since);
}

bool hasTrackingEvent(const std::vector<TrackingEvent>& events, const std::string& id) {
  return std::any_of(events.begin(), events.end(), [&](const TrackingEvent& e) { return e.id == id; });
}

// The stored list under the storage lock, held by the caller.
std::vector<TrackingEvent> loadStoredTrackingEvents(const storage::StorageService& storage) {
  auto stored = storage.load(kTrackingStorageKey);
  if (!stored.hasValue()) return {};
  return deserializeEvents(stored.value());
}

}  // namespace

TrackingService::TrackingService(platform::IPlatformService& platform, fetch::FetchAsyncService& fetch,
                                 storage::StorageService& storage)
    : platformService(platform), fetchService(fetch), storageService(storage) {}

std::int64_t TrackingService::now() const {
  if (clock_) return clock_();
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  return micros.count() / 1000000;
}

void TrackingService::initialize(const std::string& user, const std::string& device) {
  started = true;
  isSender = true;
  userId = user;
  deviceId = device;
  sessionId = utils::generateUUID();
  restoreQueuedEvents();
  trackEngineLoaded();
}

void TrackingService::setTrackingMetadata(const TrackingMetadata& metadata) {
  started = true;
  userId = metadata.userId;
  deviceId = metadata.deviceId;
  sessionId = metadata.sessionId;
  endpoint = metadata.endpoint;
  isSender = false;
}

Result<TrackingMetadata> TrackingService::getTrackingMetadata() const {
  if (!started) return makeError(ErrorId::UTILS_TRACKING_NOT_ENABLED);
  return TrackingMetadata{userId.value_or(""), deviceId.value_or(""), sessionId.value_or(""),
                          endpoint.value_or("")};
}

void TrackingService::overrideTrackingEndpoint(const std::string& url) { endpoint = url; }

void TrackingService::trackImageExport(std::int32_t width, std::int32_t height, std::int32_t pageCount,
                                       const std::string& format) {
  trackEvent(TrackingEventType::Export, TrackingEventData()
                                            .text("type", "image")
                                            .number("width", std::int64_t(width))
                                            .number("height", std::int64_t(height))
                                            .number("pageCount", std::int64_t(pageCount))
                                            .text("format", format));
}

void TrackingService::trackVideoExport(std::int32_t width, std::int32_t height, const std::string& format, float fps,
                                       float duration) {
  trackEvent(TrackingEventType::Export, TrackingEventData()
                                            .text("type", "video")
                                            .number("width", std::int64_t(width))
                                            .number("height", std::int64_t(height))
                                            .number("fps", double(fps))
                                            .number("duration", double(duration))
                                            .text("format", format));
}

void TrackingService::trackEngineLoaded() {
  trackEvent(TrackingEventType::EngineLoaded, TrackingEventData()
                                                  .text("appIdentifier", platformService.getAppIdentifier())
                                                  .text("platform", platformService.getPlatformName())
                                                  .text("engineVersion", buildVersion().text));
}

void TrackingService::trackEvent(TrackingEventType type, const TrackingEventData& data) {
  if (!started) return;
  events.push_back(makeTrackingEvent(utils::generateUUID(), std::uint64_t(now()), type, data));
  // A new event ends a running back-off at once.
  lastFailureTime.reset();
  if (isSender) {
    persistQueuedEvents();
    return;
  }
  {
    const std::lock_guard lock(storage::storageMutex());
    std::vector<TrackingEvent> stored = loadStoredTrackingEvents(storageService);
    stored.insert(stored.end(), events.begin(), events.end());
    storageService.save(kTrackingStorageKey, serializeEvents(stored));
  }
  events.clear();
}

void TrackingService::restoreQueuedEvents() {
  if (!isSender) return;
  const std::lock_guard lock(storage::storageMutex());
  auto stored = storageService.load(kTrackingStorageKey);
  if (!stored.hasValue()) return;
  std::vector<TrackingEvent> restored = deserializeEvents(stored.value());
  if (events.empty()) {
    events = std::move(restored);
    return;
  }
  for (TrackingEvent& event : restored) {
    if (!hasTrackingEvent(events, event.id)) events.push_back(std::move(event));
  }
}

void TrackingService::persistQueuedEvents() {
  const std::lock_guard lock(storage::storageMutex());
  // Entries that recorders appended since this sender last wrote the list
  // join the queue first, so that writing the list does not lose them.
  for (TrackingEvent& event : loadStoredTrackingEvents(storageService)) {
    const bool written = std::find(persistedIds_.begin(), persistedIds_.end(), event.id) != persistedIds_.end();
    if (!written && !hasTrackingEvent(events, event.id) && !hasTrackingEvent(inFlightEvents, event.id)) {
      events.push_back(std::move(event));
    }
  }
  persistedIds_.clear();
  if (events.empty()) {
    storageService.remove(kTrackingStorageKey);
    return;
  }
  storageService.save(kTrackingStorageKey, serializeEvents(events));
  const std::size_t first = events.size() > kStoredEventLimit ? events.size() - kStoredEventLimit : 0;
  for (std::size_t i = first; i < events.size(); ++i) persistedIds_.push_back(events[i].id);
}

void TrackingService::sendQueuedEvents() {
  // Nothing leaves the process unless the host named the endpoint.
  if (!endpoint.has_value() || endpoint->empty()) return;
  auto uri = types::URI::fromString(*endpoint + "/event");
  if (!uri.hasValue()) return;
  const std::string scheme = uri.value().text.substr(uri.value().scheme.offset, uri.value().scheme.length);
  if (scheme != "http" && scheme != "https") return;
  fetch::FetchRequest request;
  request.uri = std::move(uri).value();
  request.method = fetch::FetchMethod::Post;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = makeTrackingRequestBody(userId.value_or(""), deviceId.value_or(""), sessionId.value_or(""), events);
  inFlightEvents = events;
  requestHandle = fetchService.fetchAsync(request, "same-origin");
}

void TrackingService::update() {
  if (!started || !isSender) return;
  const std::int64_t time = now();
  if (events.empty()) {
    if (!idleSince) idleSince = time;
    if (trackingSecondsSince(time, *idleSince) >= kIdleRestoreSeconds) {
      restoreQueuedEvents();
      idleSince = time;
    }
  }
  if (lastFailureTime) {
    if (trackingSecondsSince(time, *lastFailureTime) < kBackOffSeconds) return;
    lastFailureTime.reset();
  }
  if (requestHandle == -1) {
    if (!events.empty() && inFlightEvents.empty()) sendQueuedEvents();
    requestTime = time;
    if (requestHandle == -1) return;
  }
  fetch::FetchState state = fetchService.getFetchState(requestHandle);
  if (state == fetch::FetchState::Pending) {
    if (!requestTime || trackingSecondsSince(time, *requestTime) < kRequestTimeoutSeconds) return;
    state = fetch::FetchState::Failed;
  }
  fetchService.releaseFetch(requestHandle);
  requestHandle = -1;
  restoreQueuedEvents();
  if (state == fetch::FetchState::Succeeded) {
    std::erase_if(events, [&](const TrackingEvent& e) { return hasTrackingEvent(inFlightEvents, e.id); });
  } else {
    for (const TrackingEvent& sent : inFlightEvents) {
      const auto queued =
          std::find_if(events.begin(), events.end(), [&](const TrackingEvent& e) { return e.id == sent.id; });
      if (queued != events.end()) *queued = markTrackingEventUnsuccessful(*queued);
    }
    lastFailureTime = time;
  }
  inFlightEvents.clear();
  persistQueuedEvents();
}

void TrackingService::reset() {
  if (isSender && requestHandle != -1) {
    fetchService.releaseFetch(requestHandle);
    requestHandle = -1;
    inFlightEvents.clear();
  }
}

}  // namespace qor::tracking
