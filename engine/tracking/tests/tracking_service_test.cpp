/*
 * Runs the tracking service against a local HTTP server, with real fetch and storage services and
 * a clock that moves only when a test adds to it. Back-offs and timeouts are measured on that
 * clock, while network traffic needs real time, so the helpers call update() with short sleeps in
 * between. Engines in one test share the stored list, which is how an engine that only records
 * hands its events to one that sends.
 */
#include "engine/tracking/tracking_service.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/logger/logger_service.h"
#include "engine/platform/platform_service.h"
#include "engine/resources/fetch_async_service.h"
#include "engine/resources/tests/test_http_server.h"
#include "engine/storage/storage_service.h"

namespace qor::tracking {
namespace {

using namespace std::chrono_literals;
using qor::testing::TestHttpRequest;
using qor::testing::TestHttpResponse;
using qor::testing::TestHttpServer;

class QuietLogger : public logger::ILoggerService {
 public:
  void write(logger::LogLevel, const std::string&) override {}
};

// An endpoint on 127.0.0.1 whose answer the test sets.
struct TrackingEndpoint {
  // Atomic because a test changes them while the server's handler may be reading them. Both are
  // declared before the server, so they exist before its handler can run and outlast it.
  std::atomic<int> status{200};
  std::atomic<bool> stall{false};
  TestHttpServer server{[this](const TestHttpRequest&) {
    TestHttpResponse response;
    response.status = status.load();
    response.stall = stall.load();
    return response;
  }};
  std::string base() const { return server.url(""); }
  std::size_t count() const { return server.requests().size(); }
  // The request must have arrived already, as the index is checked by at(); tests wait with
  // settle() first.
  rapidjson::Document body(std::size_t index) const {
    rapidjson::Document document;
    document.Parse(server.requests().at(index).body.c_str());
    return document;
  }
};

// One engine's tracking service with a clock the test moves.
struct TrackedEngine {
  // The order matters: fetch takes the logger, and the service takes the three services above it,
  // so it is built last and destroyed first.
  QuietLogger logger;
  platform::PlatformService platform;
  fetch::FetchAsyncService fetch{logger};
  storage::StorageService storage;
  std::int64_t time = 1'700'000'000;
  TrackingService service{platform, fetch, storage};
  TrackedEngine() {
    // Reads `time` at each call, so adding to the field moves the service's clock at once.
    service.setClock([this] { return time; });
  }
  ~TrackedEngine() { service.reset(); }

  // Runs update passes (clock frozen) until `done` holds or 5 s passed.
  template <typename Done>
  bool pumpUntil(Done done) {
    // Uses the real clock, since the engine's own stands still here. The condition is tested
    // before the first pass, so one that already holds runs no update.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      service.update();
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  // Runs update passes until the request in flight has been settled.
  void settle(TrackingEndpoint& endpoint, std::size_t requests) {
    // `requests` is the total received so far, not the number of new ones. A failed assertion
    // leaves only this helper, so tests check the count again where they depend on it.
    ASSERT_TRUE(pumpUntil([&] { return endpoint.count() >= requests; }));
    // The server counts a request before the service has seen its answer. Fifty passes of 2 ms
    // give the answer about 100 ms to arrive and be handled.
    for (int i = 0; i < 50; ++i) {
      service.update();
      std::this_thread::sleep_for(2ms);
    }
  }
};

// Empty when the key cannot be loaded, which the tests read as no list being stored.
std::optional<std::string> storedList(const storage::StorageService& storage) {
  auto stored = storage.load(kTrackingStorageKey);
  if (!stored.hasValue()) return std::nullopt;
  return stored.value();
}

class TrackingServiceTest : public ::testing::Test {
 protected:
  // The list outlives a single StorageService object, so one left over from another test would be
  // restored and upset the counts. A temporary service is enough to remove it.
  void SetUp() override { storage::StorageService().remove(kTrackingStorageKey); }
  void TearDown() override { storage::StorageService().remove(kTrackingStorageKey); }
};

// Without initialize() or setTrackingMetadata() an export leaves no trace in the queue or in
// storage, and asking for the metadata gives an error rather than empty fields.
TEST_F(TrackingServiceTest, OffUntilStartedRecordsNothing) {
  TrackedEngine engine;
  engine.service.trackImageExport(10, 10, 1, "image/png");
  engine.service.update();
  EXPECT_TRUE(engine.service.queuedEvents().empty());
  EXPECT_FALSE(storedList(engine.storage));
  const auto metadata = engine.service.getTrackingMetadata();
  ASSERT_FALSE(metadata.hasValue());
  EXPECT_EQ(metadata.error().id(), "UTILS.TRACKING_NOT_ENABLED");
  EXPECT_EQ(metadata.error().getMessage(), "Tracking is not enabled.\n");
}

TEST_F(TrackingServiceTest, SenderPostsTheEngineLoadedEventAloneAndForgetsItOnSuccess) {
  TrackingEndpoint endpoint;
  TrackedEngine engine;
  engine.service.overrideTrackingEndpoint(endpoint.base());
  engine.service.initialize("user", "device");
  // Initializing queues one event by itself and stores it before any update pass has run.
  ASSERT_EQ(engine.service.queuedEvents().size(), 1u);
  EXPECT_TRUE(storedList(engine.storage));
  engine.settle(endpoint, 1);

  ASSERT_EQ(endpoint.count(), 1u);
  const TestHttpRequest request = endpoint.server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/event");
  EXPECT_EQ(request.headerValues("Content-Type"), std::vector<std::string>{"application/json"});
  const rapidjson::Document body = endpoint.body(0);
  std::vector<std::string> keys;
  for (const auto& member : body.GetObject()) keys.emplace_back(member.name.GetString());
  // One event alone is sent merged with the identity, not inside an "events" list.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"deviceId", "eventData", "eventName", "id", "sessionId", "timestamp", "userId"}));
  EXPECT_STREQ(body["eventName"].GetString(), "engine_loaded");
  EXPECT_STREQ(body["eventData"]["platform"].GetString(), "Linux");
  // Exact equality works because the clock has not moved since the event was made.
  EXPECT_EQ(body["timestamp"].GetUint64(), std::uint64_t(engine.time));
  EXPECT_STREQ(body["userId"].GetString(), "user");
  EXPECT_EQ(std::string(body["sessionId"].GetString()).size(), 36u);

  // A successful answer clears both the queue and the stored list, and the extra passes in
  // settle() must not have sent anything more.
  EXPECT_TRUE(engine.service.queuedEvents().empty());
  EXPECT_FALSE(storedList(engine.storage));
  EXPECT_EQ(endpoint.count(), 1u);
}

TEST_F(TrackingServiceTest, NothingLeavesTheProcessWithoutAHostSetEndpoint) {
  TrackingEndpoint endpoint;
  TrackedEngine engine;
  engine.service.initialize("user", "device");
  engine.service.trackImageExport(100, 50, 1, "image/png");
  // Twenty passes 5 seconds apart cover 100 seconds, far more than the back-off, and the loaded
  // event and the export must both still be waiting.
  for (int i = 0; i < 20; ++i) {
    engine.time += 5;
    engine.service.update();
  }
  EXPECT_EQ(engine.service.queuedEvents().size(), 2u);
  EXPECT_EQ(endpoint.count(), 0u);
  // A text that is not a URI sends nothing either, and nothing breaks.
  engine.service.overrideTrackingEndpoint("http://exa mple\x7f");
  engine.service.update();
  EXPECT_EQ(engine.service.queuedEvents().size(), 2u);
}

// The back-off lasts three seconds on the engine's clock: at 2 nothing is sent, at 3 the event
// goes out again. The first request carries no "unsuccessful" member; only the repeated one does.
TEST_F(TrackingServiceTest, FailedSendWaitsOutTheBackOffAndResendsMarkedUnsuccessful) {
  TrackingEndpoint endpoint;
  endpoint.status = 500;
  TrackedEngine engine;
  engine.service.overrideTrackingEndpoint(endpoint.base());
  engine.service.initialize("user", "device");
  engine.settle(endpoint, 1);
  ASSERT_EQ(engine.service.queuedEvents().size(), 1u);
  EXPECT_FALSE(endpoint.body(0).HasMember("unsuccessful"));

  engine.time += 2;
  // One request is already counted, so this does not wait but runs the fifty passes, long enough
  // for a request sent too early to show up.
  engine.settle(endpoint, 1);
  EXPECT_EQ(endpoint.count(), 1u) << "no request during the back-off";

  engine.time += 1;
  endpoint.status = 200;
  engine.settle(endpoint, 2);
  ASSERT_EQ(endpoint.count(), 2u);
  EXPECT_TRUE(endpoint.body(1)["unsuccessful"].GetBool());
  EXPECT_TRUE(engine.service.queuedEvents().empty());
}

// The clock is not moved at all, so the second request can only be due to the new event and not to
// the back-off running out.
TEST_F(TrackingServiceTest, ANewEventEndsTheBackOffAndBothGoOutTogether) {
  TrackingEndpoint endpoint;
  endpoint.status = 503;
  TrackedEngine engine;
  engine.service.overrideTrackingEndpoint(endpoint.base());
  engine.service.initialize("user", "device");
  engine.settle(endpoint, 1);
  endpoint.status = 200;
  engine.service.trackImageExport(640, 480, 2, "application/pdf");
  engine.settle(endpoint, 2);
  const rapidjson::Document body = endpoint.body(1);
  ASSERT_TRUE(body.HasMember("events"));
  ASSERT_EQ(body["events"].Size(), 2u);
  // The queue's order is kept: the event that failed comes first, marked, and the new export
  // follows.
  EXPECT_TRUE(body["events"][0]["unsuccessful"].GetBool());
  const auto& data = body["events"][1]["eventData"];
  EXPECT_STREQ(data["type"].GetString(), "image");
  EXPECT_EQ(data["width"].GetInt64(), 640);
  EXPECT_EQ(data["pageCount"].GetInt64(), 2);
  EXPECT_STREQ(data["format"].GetString(), "application/pdf");
}

// The server holds back its answer, so only the service's own time limit can end the request. At
// three seconds it is still pending; at four it counts as failed.
TEST_F(TrackingServiceTest, ARequestPendingForFourSecondsCountsAsFailed) {
  TrackingEndpoint endpoint;
  endpoint.stall = true;
  TrackedEngine engine;
  engine.service.overrideTrackingEndpoint(endpoint.base());
  engine.service.initialize("user", "device");
  engine.settle(endpoint, 1);
  engine.time += 3;
  engine.service.update();
  EXPECT_EQ(endpoint.count(), 1u);
  engine.time += 1;
  // This pass has to run at the four-second point, so that the failure is noticed before the clock
  // moves on by the back-off.
  engine.service.update();
  // Failed: the event stays, marked, and goes out again after the back-off.
  endpoint.stall = false;
  engine.time += 3;
  engine.settle(endpoint, 2);
  EXPECT_TRUE(endpoint.body(1)["unsuccessful"].GetBool());
  EXPECT_TRUE(engine.service.queuedEvents().empty());
}

TEST_F(TrackingServiceTest, TheStoredListHoldsTheLastTwentyOfALongQueue) {
  TrackingEndpoint endpoint;
  endpoint.status = 500;
  TrackedEngine engine;
  engine.service.overrideTrackingEndpoint(endpoint.base());
  engine.service.initialize("user", "device");
  // The loop makes 24 exports, which with the loaded event gives 25. The failing endpoint keeps
  // them all queued.
  for (int i = 1; i < 25; ++i) engine.service.trackImageExport(i, i, 1, "image/png");
  engine.settle(endpoint, 1);
  EXPECT_EQ(engine.service.queuedEvents().size(), 25u);
  const auto stored = deserializeEvents(storedList(engine.storage).value_or(""));
  ASSERT_EQ(stored.size(), 20u);
  // Only storage is cut to twenty: the queue keeps all 25, so the oldest stored event is the
  // queue's sixth, at index 5.
  EXPECT_EQ(stored.front().id, engine.service.queuedEvents()[5].id);
  EXPECT_EQ(stored.back().id, engine.service.queuedEvents().back().id);
}

TEST_F(TrackingServiceTest, RecorderStoresItsEventsAndTheSenderPostsThemUnderItsIdentity) {
  TrackingEndpoint endpoint;
  TrackedEngine sender;
  sender.service.overrideTrackingEndpoint(endpoint.base());
  sender.service.initialize("host-user", "host-device");
  sender.settle(endpoint, 1);
  ASSERT_TRUE(sender.service.queuedEvents().empty());

  TrackedEngine recorder;
  // Taking over metadata instead of initializing makes this engine a recorder: its events go
  // straight to storage and its queue stays empty.
  recorder.service.setTrackingMetadata(sender.service.getTrackingMetadata().value());
  recorder.service.trackImageExport(32, 16, 1, "image/jpeg");
  EXPECT_TRUE(recorder.service.queuedEvents().empty());
  const auto stored = deserializeEvents(storedList(recorder.storage).value_or(""));
  ASSERT_EQ(stored.size(), 1u);
  recorder.service.update();
  EXPECT_EQ(endpoint.count(), 1u) << "a recorder never sends";

  // The sender restores after more than ten idle seconds.
  sender.time += 11;
  sender.settle(endpoint, 2);
  const rapidjson::Document body = endpoint.body(1);
  // The event keeps the id the recorder gave it, while the user and session in the body are the
  // sender's.
  EXPECT_STREQ(body["id"].GetString(), stored[0].id.c_str());
  EXPECT_STREQ(body["userId"].GetString(), "host-user");
  EXPECT_STREQ(body["sessionId"].GetString(), sender.service.getTrackingMetadata().value().sessionId.c_str());
  EXPECT_FALSE(storedList(sender.storage));
}

TEST_F(TrackingServiceTest, RecorderEventsStoredBetweenRestoresAreNotLostWhenTheSenderWrites) {
  TrackingEndpoint endpoint;
  endpoint.status = 500;
  TrackedEngine sender;
  sender.service.overrideTrackingEndpoint(endpoint.base());
  sender.service.initialize("u", "d");
  TrackedEngine recorder;
  recorder.service.setTrackingMetadata({"u", "d", "s", ""});
  recorder.service.trackImageExport(1, 1, 1, "image/png");
  // The sender writes its list before its next restore.
  sender.service.trackImageExport(2, 2, 1, "image/png");
  // A reference to the live queue. It holds the sender's loaded event, the recorder's export and
  // the sender's own: on writing, the sender took in the stored event it did not know instead of
  // overwriting it.
  const auto& queue = sender.service.queuedEvents();
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(deserializeEvents(storedList(sender.storage).value_or("")).size(), 3u);
  // A restore adds nothing twice.
  sender.time += 11;
  // The list now holds the same three events as the queue, so restoring it must leave the count at
  // three. The 500 status keeps a successful send from emptying the queue.
  sender.settle(endpoint, 1);
  EXPECT_EQ(sender.service.queuedEvents().size(), 3u);
}

TEST_F(TrackingServiceTest, SecondInitializeStartsANewSessionAndSetMetadataStopsSending) {
  TrackingEndpoint endpoint;
  endpoint.status = 500;
  TrackedEngine engine;
  engine.service.overrideTrackingEndpoint(endpoint.base());
  engine.service.initialize("u", "d");
  const std::string first = engine.service.getTrackingMetadata().value().sessionId;
  engine.service.initialize("u", "d");
  EXPECT_NE(engine.service.getTrackingMetadata().value().sessionId, first);
  // Each initialize() queues its own loaded event, and the one from the first session is kept.
  EXPECT_EQ(engine.service.queuedEvents().size(), 2u);

  // The fields are user, device, session and endpoint. They are taken as given, so the empty
  // session id stays empty and is not replaced by a new one.
  engine.service.setTrackingMetadata({"x", "y", "", "http://127.0.0.1:1"});
  // No update has run before this loop, so both events are still unsent; 25 seconds of passes must
  // not send them now that the engine only records.
  for (int i = 0; i < 5; ++i) {
    engine.time += 5;
    engine.service.update();
  }
  EXPECT_EQ(endpoint.count(), 0u);
  const auto metadata = engine.service.getTrackingMetadata().value();
  EXPECT_EQ(metadata.userId, "x");
  EXPECT_EQ(metadata.sessionId, "");
  EXPECT_EQ(metadata.endpoint, "http://127.0.0.1:1");
}

}  // namespace
}  // namespace qor::tracking
