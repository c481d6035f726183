#include "engine/tracking/tracking_event.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <string_view>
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

// An object parsed from `text`, or an empty object when it is not one.
void parseTrackingObject(rapidjson::Document& document, std::string_view text) {
  if (!types::parseJson(text, document) || !document.IsObject()) document.SetObject();
}

JsonValue trackingString(const std::string& text, JsonAllocator& allocator) {
  return JsonValue(text.data(), rapidjson::SizeType(text.size()), allocator);
}

}  // namespace

const char* trackingEventName(TrackingEventType type) {
  return type == TrackingEventType::EngineLoaded ? "engine_loaded" : "export";
}

std::string makeTrackingPayload(const std::string& id, std::uint64_t timestamp, TrackingEventType type,
                                std::string_view eventData) {
  rapidjson::Document payload(rapidjson::kObjectType);
  auto& allocator = payload.GetAllocator();
  rapidjson::Document data(&allocator);
  parseTrackingObject(data, eventData);
  payload.AddMember("eventData", JsonValue(data, allocator), allocator);
  payload.AddMember("eventName", JsonValue(rapidjson::StringRef(trackingEventName(type))), allocator);
  payload.AddMember("id", trackingString(id, allocator), allocator);
  payload.AddMember("timestamp", JsonValue(timestamp), allocator);
  return writeTrackingJson(payload);
}

std::string markTrackingPayloadUnsuccessful(std::string_view payload) {
  rapidjson::Document document;
  parseTrackingObject(document, payload);
  if (auto found = document.FindMember("unsuccessful"); found != document.MemberEnd()) {
    found->value.SetBool(true);
  } else {
    document.AddMember("unsuccessful", true, document.GetAllocator());
  }
  return writeTrackingJson(document);
}

std::string serializeEvents(const std::vector<TrackingEvent>& events) {
  rapidjson::Document list(rapidjson::kArrayType);
  auto& allocator = list.GetAllocator();
  const std::size_t first = events.size() > kStoredEventLimit ? events.size() - kStoredEventLimit : 0;
  for (std::size_t i = first; i < events.size(); ++i) {
    const TrackingEvent& event = events[i];
    rapidjson::Document payload(&allocator);
    parseTrackingObject(payload, event.payload);
    JsonValue entry(rapidjson::kObjectType);
    entry.AddMember("eventData", JsonValue(payload, allocator), allocator);
    entry.AddMember("eventName", JsonValue(rapidjson::StringRef(trackingEventName(event.type))), allocator);
    entry.AddMember("id", trackingString(event.id, allocator), allocator);
    list.PushBack(entry, allocator);
  }
  const std::string text = writeTrackingJson(list);
  return serialize::encodeBase64(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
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
    event.payload = writeTrackingJson(data->value);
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
    rapidjson::Document payload(&allocator);
    parseTrackingObject(payload, events.front().payload);
    for (auto& member : payload.GetObject()) {
      if (auto found = body.FindMember(member.name); found != body.MemberEnd()) body.RemoveMember(found);
      if (member.value.IsNull()) continue;
      body.AddMember(JsonValue(member.name, allocator), JsonValue(member.value, allocator), allocator);
    }
  } else if (!events.empty()) {
    JsonValue list(rapidjson::kArrayType);
    for (const TrackingEvent& event : events) {
      rapidjson::Document payload(&allocator);
      parseTrackingObject(payload, event.payload);
      list.PushBack(JsonValue(payload, allocator), allocator);
    }
    body.AddMember("events", list, allocator);
  }
  return writeTrackingJson(body);
}

}  // namespace qor::tracking
