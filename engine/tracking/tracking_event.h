// Usage events as the tracking service queues and stores them.
//
// A TrackingEvent's payload is the compact JSON text of the object that is
// sent for it: {"eventData", "eventName", "id", "timestamp"} and, once a
// send that carried it failed, "unsuccessful": true. Every JSON text written
// here is compact, lists the keys of every object in ascending byte order
// and writes non-ASCII characters as UTF-8 without escapes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::tracking {

enum class TrackingEventType : std::int32_t { EngineLoaded = 0, Export = 1 };

// "engine_loaded" or "export".
const char* trackingEventName(TrackingEventType type);

struct TrackingEvent {
  // A 36-character UUID; events are told apart by id alone.
  std::string id;
  TrackingEventType type = TrackingEventType::Export;
  // Compact JSON object text (see above).
  std::string payload;
};

// The entries kept in the stored list.
inline constexpr std::size_t kStoredEventLimit = 20;

// The payload of a new event: `eventData` must be the JSON text of an
// object; the result is its canonical compact text with the event's id,
// timestamp and name beside it.
std::string makeTrackingPayload(const std::string& id, std::uint64_t timestamp, TrackingEventType type,
                                std::string_view eventData);

// The payload with "unsuccessful": true added.
std::string markTrackingPayloadUnsuccessful(std::string_view payload);

// The Base64 text of the JSON array of the last min(n, 20) events, oldest
// first: {"eventData": payload, "eventName", "id"} each.
std::string serializeEvents(const std::vector<TrackingEvent>& events);

// The events of a stored text. Base64 decoding stops at the first "=" or
// at the first character outside the alphabet. A text that does not decode
// to a JSON array gives no events; an element whose "eventName" is not one
// of the two names, whose "id" is not a string or that has no "eventData"
// object is skipped.
std::vector<TrackingEvent> deserializeEvents(std::string_view text);

// The JSON text of the request body: the identity under "deviceId",
// "sessionId" and "userId"; one event's payload merged into it at the top
// level, or two and more payloads under "events", oldest first.
std::string makeTrackingRequestBody(const std::string& userId, const std::string& deviceId,
                                    const std::string& sessionId, const std::vector<TrackingEvent>& events);

}  // namespace qor::tracking
