#include "engine/tracking/tracking_event.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/serialize/text_envelope.h"
#include "engine/types/json_in_place_parse.h"

namespace qor::tracking {

namespace {

using JsonValue = rapidjson::Value;
using JsonAllocator = rapidjson::Document::AllocatorType;

using TrackingJsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Writes `value` with the keys of every object in ascending byte order.
void writeSortedTrackingJson(const JsonValue& value, TrackingJsonWriter& writer) {
  if (value.IsObject()) {
    std::vector<const JsonValue::Member*> members;
    for (const auto& member : value.GetObject()) members.push_back(&member);
    std::stable_sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
      return std::string_view(a->name.GetString(), a->name.GetStringLength()) <
             std::string_view(b->name.GetString(), b->name.GetStringLength());
    });
    writer.StartObject();
    for (const auto* member : members) {
      writer.Key(member->name.GetString(), member->name.GetStringLength());
      writeSortedTrackingJson(member->value, writer);
    }
    writer.EndObject();
  } else if (value.IsArray()) {
    writer.StartArray();
    for (const auto& element : value.GetArray()) writeSortedTrackingJson(element, writer);
    writer.EndArray();
  } else {
    value.Accept(writer);
  }
}

std::string writeTrackingJson(const JsonValue& value) {
  rapidjson::StringBuffer buffer;
  TrackingJsonWriter writer(buffer);
  writeSortedTrackingJson(value, writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

JsonValue trackingString(const std::string& text, JsonAllocator& allocator) {
  return JsonValue(text.data(), rapidjson::SizeType(text.size()), allocator);
}

// A copy of `value` whose strings are held by `allocator`: the copy lives on
// when the memory of `value` (a parsed text, another payload) goes.
JsonValue copyTrackingJson(const JsonValue& value, JsonAllocator& allocator) {
  if (value.IsString()) return JsonValue(value.GetString(), value.GetStringLength(), allocator);
  if (value.IsObject()) {
    JsonValue copy(rapidjson::kObjectType);
    for (const auto& member : value.GetObject()) {
      copy.AddMember(JsonValue(member.name.GetString(), member.name.GetStringLength(), allocator),
                     copyTrackingJson(member.value, allocator), allocator);
    }
    return copy;
  }
  if (value.IsArray()) {
    JsonValue copy(rapidjson::kArrayType);
    for (const auto& element : value.GetArray()) copy.PushBack(copyTrackingJson(element, allocator), allocator);
    return copy;
  }
  return JsonValue(value, allocator);
}

const rapidjson::Document& emptyTrackingPayload() {
  static const rapidjson::Document empty(rapidjson::kObjectType);
  return empty;
}

}  // namespace

// The payload object, its strings in its own memory.
class TrackingPayload {
 public:
  TrackingPayload() : document(rapidjson::kObjectType) {}
  rapidjson::Document document;
};

namespace {

const JsonValue& payloadOf(const TrackingEvent& event) {
  return event.payload ? event.payload->document : emptyTrackingPayload();
}

// A payload of the members of `object`, copied.
std::shared_ptr<TrackingPayload> payloadCopy(const JsonValue& object) {
  auto payload = std::make_shared<TrackingPayload>();
  auto& allocator = payload->document.GetAllocator();
  for (const auto& member : object.GetObject()) {
    payload->document.AddMember(JsonValue(member.name.GetString(), member.name.GetStringLength(), allocator),
                                copyTrackingJson(member.value, allocator), allocator);
  }
  return payload;
}

}  // namespace

const char* trackingEventName(TrackingEventType type) {
  return type == TrackingEventType::EngineLoaded ? "engine_loaded" : "export";
}

TrackingEventData& TrackingEventData::text(std::string key, std::string value) {
  members_.push_back({std::move(key), std::move(value)});
  return *this;
}

TrackingEventData& TrackingEventData::number(std::string key, std::int64_t value) {
  members_.push_back({std::move(key), value});
  return *this;
}

TrackingEventData& TrackingEventData::number(std::string key, double value) {
  members_.push_back({std::move(key), value});
  return *this;
}

TrackingEvent makeTrackingEvent(std::string id, std::uint64_t timestamp, TrackingEventType type,
                                const TrackingEventData& data) {
  auto payload = std::make_shared<TrackingPayload>();
  rapidjson::Document& document = payload->document;
  auto& allocator = document.GetAllocator();
  JsonValue members(rapidjson::kObjectType);
  for (const TrackingEventData::Member& member : data.members()) {
    JsonValue value = std::visit(
        [&](const auto& v) -> JsonValue {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
            return trackingString(v, allocator);
          } else {
            return JsonValue(v);
          }
        },
        member.value);
    members.AddMember(trackingString(member.key, allocator), value, allocator);
  }
  document.AddMember("eventData", members, allocator);
  document.AddMember("eventName", JsonValue(rapidjson::StringRef(trackingEventName(type))), allocator);
  document.AddMember("id", trackingString(id, allocator), allocator);
  document.AddMember("timestamp", JsonValue(timestamp), allocator);
  return TrackingEvent{std::move(id), type, std::move(payload)};
}

TrackingEvent markTrackingEventUnsuccessful(const TrackingEvent& event) {
  auto payload = payloadCopy(payloadOf(event));
  rapidjson::Document& document = payload->document;
  if (auto found = document.FindMember("unsuccessful"); found != document.MemberEnd()) {
    found->value.SetBool(true);
  } else {
    document.AddMember("unsuccessful", true, document.GetAllocator());
  }
  return TrackingEvent{event.id, event.type, std::move(payload)};
}

std::string trackingPayloadText(const TrackingEvent& event) { return writeTrackingJson(payloadOf(event)); }

std::string serializeEvents(const std::vector<TrackingEvent>& events) {
  rapidjson::StringBuffer buffer;
  TrackingJsonWriter writer(buffer);
  writer.StartArray();
  const std::size_t first = events.size() > kStoredEventLimit ? events.size() - kStoredEventLimit : 0;
  for (std::size_t i = first; i < events.size(); ++i) {
    const TrackingEvent& event = events[i];
    writer.StartObject();
    writer.Key("eventData");
    writeSortedTrackingJson(payloadOf(event), writer);
    writer.Key("eventName");
    writer.String(trackingEventName(event.type));
    writer.Key("id");
    writer.String(event.id.data(), rapidjson::SizeType(event.id.size()));
    writer.EndObject();
  }
  writer.EndArray();
  return serialize::encodeBase64(reinterpret_cast<const std::uint8_t*>(buffer.GetString()), buffer.GetSize());
}

std::vector<TrackingEvent> deserializeEvents(std::string_view text) {
  std::vector<TrackingEvent> events;
  std::string decoded = serialize::decodeBase64(text);
  rapidjson::Document list;
  if (!types::parseJsonInPlace(decoded.data(), decoded.size(), list) || !list.IsArray()) return events;
  for (auto& element : list.GetArray()) {
    if (!element.IsObject()) continue;
    const auto id = element.FindMember("id");
    const auto name = element.FindMember("eventName");
    const auto data = element.FindMember("eventData");
    if (id == element.MemberEnd() || !id->value.IsString() || name == element.MemberEnd() ||
        !name->value.IsString() || data == element.MemberEnd() || !data->value.IsObject()) {
      continue;
    }
    const std::string_view eventName(name->value.GetString(), name->value.GetStringLength());
    TrackingEvent event;
    if (eventName == "export") {
      event.type = TrackingEventType::Export;
    } else if (eventName == "engine_loaded") {
      event.type = TrackingEventType::EngineLoaded;
    } else {
      continue;
    }
    event.id.assign(id->value.GetString(), id->value.GetStringLength());
    event.payload = payloadCopy(data->value);
    events.push_back(std::move(event));
  }
  return events;
}

std::string makeTrackingRequestBody(const std::string& userId, const std::string& deviceId,
                                    const std::string& sessionId, const std::vector<TrackingEvent>& events) {
  rapidjson::Document body(rapidjson::kObjectType);
  auto& allocator = body.GetAllocator();
  body.AddMember("userId", trackingString(userId, allocator), allocator);
  body.AddMember("deviceId", trackingString(deviceId, allocator), allocator);
  body.AddMember("sessionId", trackingString(sessionId, allocator), allocator);
  if (events.size() == 1) {
    // A merge patch of an object into an object: its keys replace or join
    // the body's (a null value would remove one; payloads hold none).
    for (const auto& member : payloadOf(events.front()).GetObject()) {
      if (auto found = body.FindMember(member.name); found != body.MemberEnd()) body.RemoveMember(found);
      if (member.value.IsNull()) continue;
      body.AddMember(JsonValue(member.name, allocator), JsonValue(member.value, allocator), allocator);
    }
  } else if (!events.empty()) {
    JsonValue list(rapidjson::kArrayType);
    for (const TrackingEvent& event : events) list.PushBack(JsonValue(payloadOf(event), allocator), allocator);
    body.AddMember("events", list, allocator);
  }
  return writeTrackingJson(body);
}

}  // namespace qor::tracking
