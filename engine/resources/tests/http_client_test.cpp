#include "engine/resources/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/resources/tests/test_http_server.h"

namespace qor::fetch {
namespace {

using namespace std::chrono_literals;

FetchRequest get(const std::string& uri) {
  FetchRequest request;
  request.uri = types::URI::fromString(uri).value();
  return request;
}

std::string bodyOf(const FetchResult& result) {
  if (!result.data) return "(none: " + result.error + ")";
  return std::string(reinterpret_cast<const char*>(result.data->bytes.get()), result.data->size);
}

testing::TestHttpServer namedServer() {
  return testing::TestHttpServer([](const testing::TestHttpRequest& request) {
    testing::TestHttpResponse response;
    response.body = "body of " + request.target;
    return response;
  });
}

// The client makes its multi handle and thread at its first request: one
// that never sends any runs neither.
TEST(HttpClientTest, StartsAtItsFirstRequest) {
  auto server = namedServer();
  HttpClient client(FetchLimits{});
  EXPECT_FALSE(client.isRunning());
  auto answer = client.start(1, get(server.url("/first")));
  ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(client.isRunning());
  EXPECT_EQ(bodyOf(answer.get()), "body of /first");
}

// First requests from several threads at once: each is answered with its
// own body, and the client makes one thread for them all.
TEST(HttpClientTest, FirstRequestsFromSeveralThreadsAtOnce) {
  auto server = namedServer();
  HttpClient client(FetchLimits{});
  constexpr int kThreads = 6;
  std::vector<std::string> bodies(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      auto answer = client.start(i, get(server.url("/t" + std::to_string(i))));
      bodies[std::size_t(i)] = answer.wait_for(20s) == std::future_status::ready ? bodyOf(answer.get()) : "(late)";
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(bodies[std::size_t(i)], "body of /t" + std::to_string(i));
}

// A client shut down before any request never starts: requests fail at
// once with the reason.
TEST(HttpClientTest, ShutDownBeforeAnyRequestNeverStarts) {
  auto server = namedServer();
  HttpClient client(FetchLimits{});
  client.shutdown();
  auto answer = client.start(1, get(server.url("/late")));
  ASSERT_EQ(answer.wait_for(0s), std::future_status::ready);
  const FetchResult result = answer.get();
  EXPECT_EQ(result.data, nullptr);
  EXPECT_EQ(result.error, "The HTTP client is not running.");
  EXPECT_EQ(result.statusCode, -1);
  EXPECT_FALSE(client.isRunning());
}

}  // namespace
}  // namespace qor::fetch
