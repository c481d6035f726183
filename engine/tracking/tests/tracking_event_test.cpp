/*
 * Checks the exact text that tracking events turn into: the payload of one event, the Base64 list
 * kept in storage and the body of a request. Most expectations compare whole strings, so key order
 * and spacing count as well as values. The small helpers build numbered events, encode
 * hand-written lists and read back the keys of a JSON object in the order they were written.
 */
#include "engine/tracking/tracking_event.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "engine/serialize/text_envelope.h"

namespace qor::tracking {
namespace {

// RapidJSON keeps members in document order, so the result shows whether the keys were written
// sorted. Text that is not a JSON object gives an empty list.
std::vector<std::string> keysOf(const std::string& json) {
  rapidjson::Document document;
  document.Parse(json.c_str());
  std::vector<std::string> keys;
  if (!document.IsObject()) return keys;
  for (const auto& member : document.GetObject()) keys.emplace_back(member.name.GetString());
  return keys;
}

// The number shows up in the id, the timestamp and the width, so events can be told apart: 7 gives
// "id-7", 1007 and 7.
TrackingEvent exportEvent(int n) {
  return makeTrackingEvent("id-" + std::to_string(n), 1000 + n, TrackingEventType::Export,
                           TrackingEventData().number("width", std::int64_t(n)));
}

std::string base64(const std::string& text) {
  return serialize::encodeBase64(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(TrackingEvent, PayloadIsCompactWithSortedKeysAndRawUtf8) {
  // The data is added as width, format, b, so the sorted output cannot come from insertion order.
  // The accented letter must come out as its two UTF-8 bytes, not as an escape.
  const TrackingEvent event = makeTrackingEvent(
      "abc", 17, TrackingEventType::Export,
      TrackingEventData().number("width", std::int64_t(3)).text("format", "image/png").text("b", "\u00e9"));
  const std::string payload = trackingPayloadText(event);
  EXPECT_EQ(payload,
            "{\"eventData\":{\"b\":\"\xC3\xA9\",\"format\":\"image/png\",\"width\":3},\"eventName\":\"export\","
            "\"id\":\"abc\",\"timestamp\":17}");
  EXPECT_EQ(keysOf(trackingPayloadText(markTrackingEventUnsuccessful(event))),
            (std::vector<std::string>{"eventData", "eventName", "id", "timestamp", "unsuccessful"}));
}

TEST(TrackingEvent, StoredListKeepsTheLastTwentyAndReadsBack) {
  std::vector<TrackingEvent> events;
  for (int i = 0; i < 25; ++i) events.push_back(exportEvent(i));
  const std::vector<TrackingEvent> stored = deserializeEvents(serializeEvents(events));
  ASSERT_EQ(stored.size(), 20u);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // Of 25 events the first five are dropped, so stored entry 0 is event 5 and entry 19 is event
    // 24.
    EXPECT_EQ(stored[i].id, events[i + 5].id);
    EXPECT_EQ(stored[i].type, TrackingEventType::Export);
    EXPECT_EQ(trackingPayloadText(stored[i]), trackingPayloadText(events[i + 5]));
  }
  // Each entry holds the whole payload, its name and its id, keys sorted.
  const std::string json = serialize::decodeBase64(serializeEvents({events[0]}));
  EXPECT_EQ(json,
            "[{\"eventData\":" + trackingPayloadText(events[0]) + ",\"eventName\":\"export\",\"id\":\"id-0\"}]");
}

// The events read back from the stored list, and an event marked after a
// failed send, keep their payloads when the text and the original go.
TEST(TrackingEvent, PayloadsOutliveTheTextAndTheEventTheyCameFrom) {
  std::vector<TrackingEvent> stored = deserializeEvents(serializeEvents({exportEvent(7)}));
  ASSERT_EQ(stored.size(), 1u);
  const TrackingEvent marked = markTrackingEventUnsuccessful(stored.front());
  // Marking an event a second time must not add a second "unsuccessful" member; both marked events
  // are compared with the same text below.
  const TrackingEvent markedTwice = markTrackingEventUnsuccessful(marked);
  // Destroys the events read back before any payload is checked, so a payload that only pointed
  // into them would be left dangling.
  stored.clear();
  const std::string expected =
      "{\"eventData\":{\"width\":7},\"eventName\":\"export\",\"id\":\"id-7\",\"timestamp\":1007,\"unsuccessful\":true}";
  EXPECT_EQ(trackingPayloadText(marked), expected);
  EXPECT_EQ(trackingPayloadText(markedTwice), expected);
  EXPECT_EQ(trackingPayloadText(TrackingEvent{}), "{}");
}

// Bad input gives fewer events rather than an error. Damage to the list as a whole, such as the
// unclosed array, loses every entry, while an entry with an unknown name is dropped alone and its
// neighbour is kept.
TEST(TrackingEvent, StoredTextsThatHoldNoValidEventsGiveNone) {
  const struct {
    const char* name;
    std::string text;
    std::size_t expected;
  } cases[] = {
      {"empty", "", 0},
      {"not Base64 JSON", "!!!!", 0},
      {"not an array", base64(R"({"id":"a"})"), 0},
      {"truncated JSON", base64(R"([{"id":"a","eventName":"export","eventData":{})"), 0},
      {"unknown name skipped",
       base64(R"([{"id":"a","eventName":"other","eventData":{}},{"id":"b","eventName":"engine_loaded","eventData":{}}])"),
       1},
      {"id not a string", base64(R"([{"id":7,"eventName":"export","eventData":{}}])"), 0},
      {"no event data", base64(R"([{"id":"a","eventName":"export"}])"), 0},
      {"text after padding ignored", base64(R"([{"id":"a","eventName":"export","eventData":{}}])") + "=garbage", 1},
  };
  // In the last case the JSON is 48 bytes long, which Base64 encodes without padding, so the
  // appended "=" is the first one and decoding has to end there.
  for (const auto& c : cases) {
    EXPECT_EQ(deserializeEvents(c.text).size(), c.expected) << c.name;
  }
  // Refers to the "unknown name skipped" case by its position, so a case added before it must
  // change this index.
  EXPECT_EQ(deserializeEvents(cases[4].text).front().type, TrackingEventType::EngineLoaded);
}

TEST(TrackingEvent, RequestBodyMergesOneEventAndListsSeveral) {
  const TrackingEvent first = exportEvent(1);
  const TrackingEvent second = exportEvent(2);
  // A single event's members are merged with the three identity members at the top level, all
  // sorted together; from two events on they go into an "events" array instead.
  EXPECT_EQ(keysOf(makeTrackingRequestBody("u", "d", "s", {first})),
            (std::vector<std::string>{"deviceId", "eventData", "eventName", "id", "sessionId", "timestamp", "userId"}));
  const std::string both = makeTrackingRequestBody("u", "d", "s", {first, second});
  EXPECT_EQ(keysOf(both), (std::vector<std::string>{"deviceId", "events", "sessionId", "userId"}));
  EXPECT_EQ(both, "{\"deviceId\":\"d\",\"events\":[" + trackingPayloadText(first) + "," +
                      trackingPayloadText(second) +
                      "],\"sessionId\":\"s\",\"userId\":\"u\"}");
}

}  // namespace
}  // namespace qor::tracking
