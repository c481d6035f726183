/*
 * Runs a FetchAsyncService against an HTTP server on the loopback address and against files in a
 * temporary folder. A typical test builds a request, trades it for a handle with fetchAsync, polls
 * the handle until it leaves Pending, and then compares state, status code, error text or body.
 * The request path picks how the server behaves, and the server's record of requests and
 * connections shows what was really sent. A status of -1 goes with fetches refused before any
 * transfer, still pending or released, and 0 with transfers that ended without a usable answer.
 * The fixture owns the logger and the server, which therefore outlive the services that tests
 * create as locals.
 */
#include "engine/resources/fetch_async_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/logger/logger_service.h"
#include "engine/resources/tests/test_http_server.h"

namespace qor::fetch {
namespace {

using namespace std::chrono_literals;
using testing::TestHttpRequest;
using testing::TestHttpResponse;
using testing::TestHttpServer;

// Keeps the logged lines in memory for tests to search. The mutex lets one thread write while the
// test's thread searches.
class KeepingLogger : public logger::ILoggerService {
 public:
  KeepingLogger() { threshold = logger::LogLevel::Trace; }
  void write(logger::LogLevel, const std::string& line) override {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  }
  // The text must lie within a single logged line; a message spread over two write calls is not
  // found.
  bool contains(std::string_view text) {
    std::lock_guard lock(mutex);
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

// Serves the routes the tests use.
TestHttpResponse route(const TestHttpRequest& request) {
  const std::string& target = request.target;
  TestHttpResponse response;
  if (target == "/hello") {
    response.body = "hello";
  } else if (target == "/missing") {
    response.status = 404;
    response.body = "not here";
  } else if (target == "/partial") {
    // Plays a resource of four bytes: a request for 64 bytes gets bytes 0 to 3 of 4, so fewer than
    // it asked for.
    response.status = 206;
    response.headers.emplace_back("Content-Range", "bytes 0-3/4");
    response.body = "part";
  } else if (target == "/echo") {
    response.body = request.body;
  } else if (target.starts_with("/hop/")) {
    // "/hop/3" leads to "/hop/2", "/hop/1" and "/hop/0", so the number is the count of redirects
    // before the body arrives.
    const int left = std::stoi(target.substr(5));
    if (left == 0) {
      response.body = "arrived";
    } else {
      response.status = 302;
      response.headers.emplace_back("Location", "/hop/" + std::to_string(left - 1));
    }
  } else if (target.starts_with("/redirect?to=")) {
    response.status = 302;
    // The 13 characters of "/redirect?to=" are cut off and the rest is sent as it stands, without
    // percent-decoding.
    response.headers.emplace_back("Location", target.substr(13));
  } else if (target.starts_with("/bytes/")) {
    response.body.assign(std::stoul(target.substr(7)), 'x');
  } else if (target.starts_with("/unsized/")) {
    response.body.assign(std::stoul(target.substr(9)), 'y');
    // Without an announced length the client learns the size only by counting what arrives, which
    // takes the other path to the body cap.
    response.omitLength = true;
  } else if (target.starts_with("/declared/")) {
    // Announces its length, then sends nothing.
    response.body.assign(std::stoul(target.substr(10)), 'd');
    response.stallAfterHeaders = true;
  } else if (target == "/stall") {
    response.stall = true;
  } else if (target == "/trickle") {
    response.body.assign(100000, 'z');
    response.stallAfterHeaders = true;
    response.trickle = 10;
  } else if (target == "/cut") {
    // Announces 64 bytes but ends after 10, which gives the "10 of its 64 bytes" in the expected
    // error text.
    response.body.assign(64, 'c');
    response.cutShort = true;
    response.trickle = 10;
  } else if (target == "/reset") {
    response.reset = true;
  } else {
    // Paths not listed above, such as "/other", end here, and a test uses that to get a server
    // error.
    response.status = 500;
  }
  return response;
}

// Gives each test its own logger and its own running server, so the record of requests starts
// empty and counts need no correction for earlier tests.
class FetchServiceTest : public ::testing::Test {
 protected:
  FetchServiceTest() {
    // The loopback server must be reached directly.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      ::unsetenv(name);
    }
  }

  // The string must be one that URI::fromString accepts, since value() is taken without a check; a
  // scheme the service refuses, or none at all, still passes here. Range, headers, body and caps
  // keep their defaults for the test to set.
  static FetchRequest request(const std::string& uri, FetchMethod method = FetchMethod::Get) {
    FetchRequest request;
    request.uri = types::URI::fromString(uri).value();
    request.method = method;
    return request;
  }

  // Polls like the engine thread does, once every few milliseconds.
  static FetchState waitDone(FetchAsyncService& service, FetchHandle handle, std::chrono::milliseconds limit = 15s) {
    // The state is read once before any sleep, so a finished fetch returns at once. When the limit
    // runs out the result is still Pending, which makes the caller's comparison fail where an
    // endless loop would hang the run. The handle must not have been released, because polling an
    // unknown handle ends the process.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    FetchState state = service.getFetchState(handle);
    while (state == FetchState::Pending && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
      state = service.getFetchState(handle);
    }
    return state;
  }

  // Takes the length from size, so the bytes need no terminating zero and may contain zeros.
  static std::string text(const types::Data& data) {
    return std::string(reinterpret_cast<const char*>(data.bytes.get()), data.size);
  }

  KeepingLogger logger;
  TestHttpServer server{route};
};

TEST_F(FetchServiceTest, HandlesStartAtZeroAndForeignSchemesFailAtOnce) {
  FetchAsyncService service(logger);
  // Only "http", "https" and "file" are fetched.
  const char* refused[] = {"ftp://127.0.0.1/a", "buffer://1", "relative/a.png", "data:,x"};
  // Handles count up from zero within one service, and a refused fetch uses one up too: the four
  // URIs get 0, 1, 2 and 3.
  FetchHandle expected = 0;
  for (const char* uri : refused) {
    const FetchHandle handle = service.fetchAsync(request(uri));
    EXPECT_EQ(handle, expected++) << uri;
    // Read without waiting: the refusal must already be in place when fetchAsync returns.
    EXPECT_EQ(service.getFetchState(handle), FetchState::Failed) << uri;
    EXPECT_EQ(service.getFetchStatusCode(handle), -1) << uri;
  }
  EXPECT_TRUE(server.requests().empty());
}

// A URI names its scheme in small letters however it was written, so a
// scheme in capitals is fetched as any other.
TEST_F(FetchServiceTest, ASchemeInCapitalsIsFetched) {
  FetchAsyncService service(logger);
  std::string url = server.url("/hello");
  url.replace(0, 4, "HTTP");
  const FetchHandle handle = service.fetchAsync(request(url));
  ASSERT_EQ(waitDone(service, handle), FetchState::Succeeded) << url;
  EXPECT_EQ(text(*service.getFetchResult(handle)), "hello");
}

TEST_F(FetchServiceTest, HttpsSpeaksTls) {
  FetchAsyncService service(logger);
  // The loopback server answers in plain text, so the handshake fails.
  const FetchHandle handle =
      service.fetchAsync(request("https://127.0.0.1:" + std::to_string(server.port()) + "/hello"));
  EXPECT_EQ(waitDone(service, handle), FetchState::Failed);
  // A transfer was started but no HTTP answer came, hence 0 here and not the -1 of a refused
  // request.
  EXPECT_EQ(service.getFetchStatusCode(handle), 0);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(FetchServiceTest, GetSucceedsAndReleaseFreesTheBody) {
  FetchAsyncService service(logger);
  const FetchHandle handle = service.fetchAsync(request(server.url("/hello")));
  EXPECT_EQ(service.getFetchStatusCode(handle), -1);
  ASSERT_EQ(waitDone(service, handle), FetchState::Succeeded);
  EXPECT_EQ(service.getFetchState(handle), FetchState::Succeeded);
  EXPECT_EQ(service.getFetchStatusCode(handle), 200);
  // A weak pointer watches the body without keeping it alive. The inner block drops the test's own
  // reference, so after it the service is the one owner left, and releaseFetch has to free the
  // bytes.
  std::weak_ptr<const types::Data> body;
  {
    auto result = service.getFetchResult(handle);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(text(*result), "hello");
    body = result;
  }
  EXPECT_FALSE(body.expired());
  service.releaseFetch(handle);
  EXPECT_TRUE(body.expired());
  // Asking a released handle for its status is allowed and gives -1, while asking for its state
  // ends the process.
  EXPECT_EQ(service.getFetchStatusCode(handle), -1);
}

TEST_F(FetchServiceTest, ErrorStatusFailsAndKeepsTheStatus) {
  FetchAsyncService service(logger);
  const FetchHandle missing = service.fetchAsync(request(server.url("/missing")));
  ASSERT_EQ(waitDone(service, missing), FetchState::Failed);
  EXPECT_EQ(service.getFetchStatusCode(missing), 404);
  EXPECT_EQ(service.getFetchError(missing), "HTTP status 404");
  // The line break at the end of the searched text shows that nothing follows the reason in the
  // log line.
  EXPECT_TRUE(logger.contains("Async fetch failed with error: HTTP status 404\n"));
  service.releaseFetch(missing);
  EXPECT_EQ(service.getFetchError(missing), "");

  FetchRequest ranged = request(server.url("/partial"));
  // The end is exclusive: {0, 64} asks for 64 bytes and goes out as "bytes=0-63". The server
  // returns only four of them, and a 206 that is shorter than asked still counts as success.
  ranged.range = FetchByteRange{0, 64};
  const FetchHandle partial = service.fetchAsync(ranged);
  ASSERT_EQ(waitDone(service, partial), FetchState::Succeeded);
  EXPECT_EQ(service.getFetchStatusCode(partial), 206);
  EXPECT_EQ(server.requests().back().headerValues("Range"), std::vector<std::string>{"bytes=0-63"});
}

TEST_F(FetchServiceTest, HeaderNamesCompareWithoutCaseAndRangeWins) {
  FetchAsyncService service(logger);
  FetchRequest req = request(server.url("/hello"));
  // "X-Test" and "x-test" are one header, and the later value replaces the earlier one. The
  // "range" entry gives way to the range field below, where {5, 7} becomes "bytes=5-6". A header
  // with an empty value must still be sent, not dropped.
  req.headers = {{"X-Test", "1"}, {"x-test", "2"}, {"range", "bytes=9-9"}, {"X-Empty", ""}};
  req.range = FetchByteRange{5, 7};
  // "/hello" answers every request whole: a range request fails on that.
  const FetchHandle handle = service.fetchAsync(req);
  ASSERT_EQ(waitDone(service, handle), FetchState::Failed);
  // The status stays 200 although the fetch failed, so callers have to judge by the state and not
  // by the code.
  EXPECT_EQ(service.getFetchStatusCode(handle), 200);
  const TestHttpRequest seen = server.requests().back();
  EXPECT_EQ(seen.headerValues("X-Test"), std::vector<std::string>{"2"});
  EXPECT_EQ(seen.headerValues("Range"), std::vector<std::string>{"bytes=5-6"});
  EXPECT_EQ(seen.headerValues("X-Empty"), std::vector<std::string>{""});
}

TEST_F(FetchServiceTest, BadArgumentsFailWithoutSendingAnything) {
  FetchAsyncService service(logger);
  // Each case starts from a valid request and spoils one part of it, so a failure can be traced to
  // that part. The range {10, 10} is refused because an exclusive end equal to the start leaves no
  // bytes to ask for.
  struct Case {
    const char* what;
    std::function<void(FetchRequest&)> spoil;
  } cases[] = {
      {"header injection in a value", [](FetchRequest& r) { r.headers = {{"X-A", "1\r\nX-Injected: 1"}}; }},
      {"space in a header name", [](FetchRequest& r) { r.headers = {{"X A", "1"}}; }},
      {"empty header name", [](FetchRequest& r) { r.headers = {{"", "1"}}; }},
      {"range ending before it starts", [](FetchRequest& r) { r.range = FetchByteRange{10, 10}; }},
      {"unknown method", [](FetchRequest& r) { r.method = static_cast<FetchMethod>(7); }},
      {"line break in a form field name",
       [](FetchRequest& r) {
         // The method is switched to Post as well, so that the field name is the only thing wrong
         // with the form.
         r.method = FetchMethod::Post;
         r.formPart = FetchFormPart{"a\r\nb", {}, {}, {}};
       }},
  };
  for (auto& c : cases) {
    FetchRequest req = request(server.url("/hello"));
    c.spoil(req);
    const FetchHandle handle = service.fetchAsync(req);
    EXPECT_EQ(waitDone(service, handle), FetchState::Failed) << c.what;
    EXPECT_EQ(service.getFetchStatusCode(handle), -1) << c.what;
  }
  // Checked once after the loop, so it covers all the cases: a single request that got through
  // would show up here.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(FetchServiceTest, HeadAndPostForms) {
  FetchAsyncService service(logger);
  const FetchHandle head = service.fetchAsync(request(server.url("/hello"), FetchMethod::Head));
  ASSERT_EQ(waitDone(service, head), FetchState::Succeeded);
  // The route fills in a body for this path as well, yet a HEAD fetch must succeed with a result
  // that exists and has size zero.
  EXPECT_EQ(service.getFetchResult(head)->size, 0u);
  EXPECT_EQ(server.requests().back().method, "HEAD");

  FetchRequest post = request(server.url("/echo"), FetchMethod::Post);
  post.body = "a=1&b=2";
  const FetchHandle posted = service.fetchAsync(post);
  ASSERT_EQ(waitDone(service, posted), FetchState::Succeeded);
  EXPECT_EQ(text(*service.getFetchResult(posted)), "a=1&b=2");

  types::Data bytes(std::make_unique<std::byte[]>(3), 3);
  std::memcpy(bytes.bytes.get(), "PNG", 3);
  FetchRequest form = request(server.url("/echo"), FetchMethod::Post);
  // Set together with a form part to show which one is sent: the form part wins and this text must
  // not appear in the echo.
  form.body = "ignored";
  form.formPart = FetchFormPart{"file", bytes, std::string("a.png"), std::string("image/png")};
  const FetchHandle formed = service.fetchAsync(form);
  ASSERT_EQ(waitDone(service, formed), FetchState::Succeeded);
  const std::string echoed = text(*service.getFetchResult(formed));
  EXPECT_NE(echoed.find("name=\"file\"; filename=\"a.png\""), std::string::npos) << echoed;
  // The blank line before "PNG" and the line break after it pin down the part's layout: headers
  // end, the three bytes follow unchanged, then the part closes.
  EXPECT_NE(echoed.find("Content-Type: image/png\r\n\r\nPNG\r\n"), std::string::npos) << echoed;
  EXPECT_EQ(echoed.find("ignored"), std::string::npos);
}

TEST_F(FetchServiceTest, RedirectsStayOnHttpAndAreBounded) {
  FetchAsyncService service(logger);
  // Ten redirects are the most that are followed: "/hop/10" arrives, while "/hop/11" would need
  // one more and fails.
  struct Case {
    std::string path;
    FetchState expected;
  } cases[] = {
      {"/hop/3", FetchState::Succeeded},
      {"/hop/10", FetchState::Succeeded},
      {"/hop/11", FetchState::Failed},
      {"/redirect?to=file:///etc/hostname", FetchState::Failed},
      {"/redirect?to=ftp://127.0.0.1/x", FetchState::Failed},
      {"/redirect?to=" + server.url("/hello"), FetchState::Succeeded},
      // Only "http" and "https" are followed: an FTP client would connect to
      // this server a second time.
      {"/redirect?to=ftp://127.0.0.1:" + std::to_string(server.port()) + "/x", FetchState::Failed},
  };
  for (const auto& c : cases) {
    const FetchHandle handle = service.fetchAsync(request(server.url(c.path)));
    EXPECT_EQ(waitDone(service, handle), c.expected) << c.path;
    if (c.expected == FetchState::Failed) {
      // The server did answer with 302, but a redirect that is not followed to its end reports no
      // status.
      EXPECT_EQ(service.getFetchStatusCode(handle), 0) << c.path;
    }
  }
  // A connection that never carries an HTTP request makes the first number larger than the second.
  // This catches a client that obeys the ftp redirect back to this port, which the failed state
  // alone would not reveal.
  EXPECT_EQ(static_cast<std::size_t>(server.acceptedConnections()), server.requests().size());
}

TEST_F(FetchServiceTest, BodiesAboveTheCapFail) {
  FetchLimits limits;
  // The cap is inclusive: a body of 1000 bytes passes and one of 1001 fails.
  limits.maxBodyBytes = 1000;
  FetchAsyncService service(logger, limits);
  struct Case {
    const char* path;
    FetchState expected;
  } cases[] = {
      {"/bytes/1000", FetchState::Succeeded},
      {"/bytes/1001", FetchState::Failed},      // refused by its announced length
      {"/unsized/1000", FetchState::Succeeded},
      {"/unsized/50000", FetchState::Failed},   // refused while it arrives
  };
  for (const auto& c : cases) {
    const FetchHandle handle = service.fetchAsync(request(server.url(c.path)));
    EXPECT_EQ(waitDone(service, handle), c.expected) << c.path;
  }
  EXPECT_TRUE(logger.contains("Response body exceeds the limit of 1000 bytes."));
}

// The smaller of the two caps applies. The first five cases have a large service cap and a request
// cap of 1000; the last swaps them, and 1001 bytes are still too many.
TEST_F(FetchServiceTest, ARequestsOwnCapStopsItsBodyAndNeverRaisesTheServicesCap) {
  struct Case {
    std::uint64_t serviceCap;
    std::uint64_t requestCap;
    const char* path;
    FetchState expected;
  } cases[] = {
      {1ull << 30, 1000, "/bytes/1000", FetchState::Succeeded},
      {1ull << 30, 1000, "/bytes/1001", FetchState::Failed},
      {1ull << 30, 1000, "/unsized/1000", FetchState::Succeeded},
      {1ull << 30, 1000, "/unsized/50000", FetchState::Failed},
      // Refused by the announced length: no body ever arrives.
      {1ull << 30, 1000, "/declared/5000", FetchState::Failed},
      {1000, 1ull << 30, "/bytes/1001", FetchState::Failed},
  };
  for (const auto& c : cases) {
    FetchLimits limits;
    limits.maxBodyBytes = c.serviceCap;
    // The limits are passed in when a service is built, so each case needs a service of its own.
    FetchAsyncService service(logger, limits);
    FetchRequest get = request(server.url(c.path));
    get.maxBodyBytes = c.requestCap;
    const FetchHandle handle = service.fetchAsync(get);
    // The short wait matters for "/declared/5000": its body never comes, so a service that waited
    // for bytes before applying the cap would still be Pending after five seconds, and the
    // comparison would fail.
    EXPECT_EQ(waitDone(service, handle, 5s), c.expected) << c.path;
    if (c.expected == FetchState::Succeeded) {
      EXPECT_EQ(service.getFetchResult(handle)->size, 1000u) << c.path;
    }
  }
  EXPECT_TRUE(logger.contains("Response body exceeds the limit of 1000 bytes."));
}

TEST_F(FetchServiceTest, ReleasingAPendingFetchAbortsTheTransfer) {
  FetchAsyncService service(logger);
  const FetchHandle handle = service.fetchAsync(request(server.url("/stall")));
  // Waits until the server holds the request, so that the release below hits a transfer under way
  // and not one that has yet to start.
  ASSERT_TRUE(server.waitUntil([&] { return server.requests().size() == 1; }, 5s));
  EXPECT_EQ(service.getFetchState(handle), FetchState::Pending);
  service.releaseFetch(handle);
  // The disconnect is seen from the server's side, which proves that the connection was closed and
  // not merely forgotten by the service.
  EXPECT_TRUE(server.waitUntil([&] { return server.clientDisconnects() == 1; }, 5s));
  // The service goes on working.
  EXPECT_EQ(waitDone(service, service.fetchAsync(request(server.url("/hello")))), FetchState::Succeeded);
}

TEST_F(FetchServiceTest, EveryMethodTimesOut) {
  FetchLimits limits;
  limits.timeoutMs = 100;
  FetchAsyncService service(logger, limits);
  for (FetchMethod method : {FetchMethod::Get, FetchMethod::Head, FetchMethod::Post}) {
    const auto started = std::chrono::steady_clock::now();
    const FetchHandle handle = service.fetchAsync(request(server.url("/stall"), method));
    EXPECT_EQ(waitDone(service, handle), FetchState::Failed);
    // Far more than the 100 ms time-out, to leave room for a slow machine, but well under the 15 s
    // that waitDone allows.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(service.getFetchStatusCode(handle), 0);
  }
  EXPECT_TRUE(logger.contains("timed out"));
}

TEST_F(FetchServiceTest, StalledBodiesHitTheLowSpeedLimit) {
  FetchLimits limits;
  // The route announces 100000 bytes and then sends almost nothing, so the rate stays under 1000
  // bytes a second and the transfer should end after about one second.
  limits.lowSpeedBytesPerSecond = 1000;
  limits.lowSpeedSeconds = 1;
  FetchAsyncService service(logger, limits);
  const auto started = std::chrono::steady_clock::now();
  const FetchHandle handle = service.fetchAsync(request(server.url("/trickle")));
  EXPECT_EQ(waitDone(service, handle), FetchState::Failed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
  EXPECT_EQ(service.getFetchStatusCode(handle), 0);
}

// A failed fetch says why, in words: the status, which time-out ran out and
// how long it is, a refused or reset connection, an answer cut short.
TEST_F(FetchServiceTest, FailuresSayWhy) {
  // The whole time-out lies well beyond the low-speed limit, so that a busy
  // machine that runs the transfer's thread late still sees the low-speed
  // limit end the trickle first (the case still ends after about a second).
  FetchLimits limits;
  limits.timeoutMs = 6000;
  limits.lowSpeedBytesPerSecond = 1000;
  limits.lowSpeedSeconds = 1;
  FetchAsyncService service(logger, limits);
  // A port nothing listens on: the server's, once it has gone.
  std::string refused;
  {
    // The inner block ends this server's life, which frees its port while the URL is kept. The
    // case relies on no other process taking that port before the fetch runs.
    TestHttpServer gone(route);
    refused = gone.url("/hello");
  }
  struct Case {
    std::string uri;
    std::string why;
  } cases[] = {
      {server.url("/missing"), "HTTP status 404"},
      {server.url("/other"), "HTTP status 500"},
      {server.url("/trickle"), "timed out: under 1000 bytes a second for 1 s"},
      {server.url("/cut"), "the answer broke off after 10 of its 64 bytes"},
      {server.url("/reset"), "the connection was reset"},
      {refused, "the connection was refused"},
      {"ftp://127.0.0.1/a", "no fetch reads \"ftp\" URIs"},
  };
  for (const auto& c : cases) {
    const FetchHandle handle = service.fetchAsync(request(c.uri));
    ASSERT_EQ(waitDone(service, handle), FetchState::Failed) << c.uri;
    EXPECT_EQ(service.getFetchError(handle), c.why) << c.uri;
  }
  // Without the low-speed limit, the whole time-out ends the transfer.
  FetchLimits slow = limits;
  // Zero switches the low-speed check off. The change is made in a copy and given to a second
  // service.
  slow.lowSpeedBytesPerSecond = 0;
  // Long enough for the connection to be made on a busy machine (a
  // time-out before it says so instead).
  slow.timeoutMs = 600;
  FetchAsyncService patient(logger, slow);
  const FetchHandle handle = patient.fetchAsync(request(server.url("/trickle")));
  ASSERT_EQ(waitDone(patient, handle), FetchState::Failed);
  // The limit is set in milliseconds but reported in seconds, so 600 reads as 0.6 s.
  EXPECT_EQ(patient.getFetchError(handle), "timed out: no complete answer within 0.6 s");
}

TEST_F(FetchServiceTest, ResetAbortsTransfersAndLaterFetchesFail) {
  FetchAsyncService service(logger);
  // The handle is dropped on purpose: reset has to end transfers without the caller naming them.
  service.fetchAsync(request(server.url("/stall")));
  ASSERT_TRUE(server.waitUntil([&] { return server.requests().size() == 1; }, 5s));
  const auto started = std::chrono::steady_clock::now();
  service.reset();
  // The stalled transfer would not finish by itself in this time, so a reset that waited for it
  // would exceed the bound.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_TRUE(server.waitUntil([&] { return server.clientDisconnects() == 1; }, 5s));
  const FetchHandle late = service.fetchAsync(request(server.url("/hello")));
  // Read without polling: after a reset, a new fetch gets a handle that has already failed.
  EXPECT_EQ(service.getFetchState(late), FetchState::Failed);
}

TEST_F(FetchServiceTest, PollingAReleasedHandleIsAProgrammingError) {
  // In this style the child process runs the test binary anew up to the death statement. A plain
  // fork would copy a process in which other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        FetchAsyncService service(logger);
        service.getFetchState(5);
      },
      "Unknown fetch handle: 5");
  // The refused scheme makes the fetch fail at once, so this also shows that a result may be asked
  // for only after success: a failed fetch ends the process with the same message as an unfinished
  // one. The new service counts from zero, hence "fetch 0".
  EXPECT_DEATH(
      {
        FetchAsyncService service(logger);
        const FetchHandle handle = service.fetchAsync(request("ftp://x/y"));
        service.getFetchResult(handle);
      },
      "Can't return result for not yet finished fetch 0");
}

// ---- local files ----

class FileFetchTest : public FetchServiceTest {
 protected:
  // The process id in the name keeps test runs that happen at the same time out of each other's
  // files. Tests within one process use the same name in turn, each after the last has removed the
  // folder.
  FileFetchTest() {
    folder = std::filesystem::temp_directory_path() / ("qor_fetch_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  ~FileFetchTest() override { std::filesystem::remove_all(folder); }

  // The stream is a temporary that closes at the end of its statement, so the content can be read
  // by the time the path is returned. Binary mode writes the bytes as given.
  std::string write(const std::string& name, const std::string& content) {
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  std::filesystem::path folder;
};

TEST_F(FileFetchTest, ReadsFilesNamedByFileUris) {
  FetchAsyncService service(logger);
  write("a.bin", "0123456789");
  write("with space.txt", "spaced");
  // "%20" and a plain space must both lead to the same file, so the path is decoded before the
  // file is opened.
  struct Case {
    std::string uri;
    std::string content;
  } cases[] = {
      {"file://" + (folder / "a.bin").string(), "0123456789"},
      {"file://" + (folder / "with%20space.txt").string(), "spaced"},
      {"file://" + (folder / "with space.txt").string(), "spaced"},
  };
  for (const auto& c : cases) {
    const FetchHandle handle = service.fetchAsync(request(c.uri));
    ASSERT_EQ(waitDone(service, handle), FetchState::Succeeded) << c.uri;
    // A file that was read reports 200 as an HTTP success does, so callers can treat both kinds
    // alike.
    EXPECT_EQ(service.getFetchStatusCode(handle), 200);
    EXPECT_EQ(text(*service.getFetchResult(handle)), c.content);
    service.releaseFetch(handle);
  }
}

TEST_F(FileFetchTest, UnreadableFilesFailWithoutBlocking) {
  FetchLimits limits;
  // Inclusive like the body cap: the file of ten bytes passes and the one of eleven fails.
  limits.maxFileBytes = 10;
  FetchAsyncService service(logger, limits);
  write("ten.bin", "0123456789");
  write("eleven.bin", "0123456789A");
  const std::string fifo = (folder / "pipe").string();
  // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
  // does so here. The case passes only if the service avoids that wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // "/dev/zero" never reaches an end, and a folder has no content to read as a file; both must
  // fail like the missing file, with status 0. The URI that names another host is refused before
  // any read, so it has -1.
  struct Case {
    std::string uri;
    FetchState expected;
    std::int32_t status;
  } cases[] = {
      {"file://" + (folder / "ten.bin").string(), FetchState::Succeeded, 200},
      {"file://" + (folder / "eleven.bin").string(), FetchState::Failed, 0},
      {"file://" + (folder / "missing.bin").string(), FetchState::Failed, 0},
      {"file://" + fifo, FetchState::Failed, 0},
      {"file:///dev/zero", FetchState::Failed, 0},
      {"file://" + folder.string(), FetchState::Failed, 0},
      {"file://remote-host/etc/hostname", FetchState::Failed, -1},
  };
  for (const auto& c : cases) {
    const FetchHandle handle = service.fetchAsync(request(c.uri));
    // Five seconds bound the wait, so a fetch stuck on the pipe or the endless device shows up as
    // Pending, not Failed.
    EXPECT_EQ(waitDone(service, handle, 5s), c.expected) << c.uri;
    EXPECT_EQ(service.getFetchStatusCode(handle), c.status) << c.uri;
  }
  EXPECT_TRUE(logger.contains("eleven.bin"));
}

}  // namespace
}  // namespace qor::fetch
