// Usage events as the tracking service queues and stores them.
//
// An event is a value: its id, its kind and its payload, the object that is
// sent for it: {"eventData", "eventName", "id", "timestamp"} and, once a
// send that carried it failed, "unsuccessful": true. The payload is written
// as JSON text only where the event goes out, into the stored list or a
// request. Every JSON text written here is compact, lists the keys of every
// object in ascending byte order and writes non-ASCII characters as UTF-8
// without escapes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qor::tracking {

enum class TrackingEventType : std::int32_t { EngineLoaded = 0, Export = 1 };

// "engine_loaded" or "export".
const char* trackingEventName(TrackingEventType type);

// The data of a new event: its members, texts and numbers, in the order
// they are given.
class TrackingEventData {
 public:
  struct Member {
    std::string key;
    std::variant<std::string, std::int64_t, double> value;
  };
  TrackingEventData& text(std::string key, std::string value);
  TrackingEventData& number(std::string key, std::int64_t value);
  TrackingEventData& number(std::string key, double value);
  const std::vector<Member>& members() const { return members_; }

 private:
  std::vector<Member> members_;
};

// An event's payload object (defined with the code that writes it).
class TrackingPayload;

struct TrackingEvent {
  // A 36-character UUID; events are told apart by id alone.
  std::string id;
  TrackingEventType type = TrackingEventType::Export;
  // Shared by the copies of the event (its queue, the request in flight),
  // never changed once made; no payload writes as an empty object.
  std::shared_ptr<const TrackingPayload> payload;
};

// The entries kept in the stored list.
inline constexpr std::size_t kStoredEventLimit = 20;

// A new event: `data` under "eventData", with the event's name, id and
// timestamp beside it.
TrackingEvent makeTrackingEvent(std::string id, std::uint64_t timestamp, TrackingEventType type,
                                const TrackingEventData& data);

// The event with "unsuccessful": true in its payload.
TrackingEvent markTrackingEventUnsuccessful(const TrackingEvent& event);

// The JSON text of the event's payload.
std::string trackingPayloadText(const TrackingEvent& event);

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
