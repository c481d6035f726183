// Byte ranges over HTTP: the fetch service's checks of range answers, the
// MP4 metadata prefetcher's walk over a provider, and the HTTP data
// provider against a loopback server that serves a file by ranges (or
// misbehaves in one of several ways).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "engine/logger/logger_service.h"
#include "engine/resources/fetch_async_service.h"
#include "engine/resources/http_data_provider.h"
#include "engine/resources/mp4_metadata_prefetcher.h"
#include "engine/resources/tests/test_http_server.h"

namespace qor::compute {
namespace {

using namespace std::chrono_literals;
using fetch::FetchAsyncService;
using fetch::FetchByteRange;
using fetch::FetchRequest;
using fetch::FetchState;
using qor::testing::TestHttpRequest;
using qor::testing::TestHttpResponse;
using qor::testing::TestHttpServer;

// Drops every message, so the failures provoked here on purpose leave no log output.
class QuietLogger : public logger::ILoggerService {
 public:
  void write(logger::LogLevel, const std::string&) override {}
};

// Builds one MP4 box whose size counts its own 8-byte header, so size must be at least 8. The size
// is stored with its high byte first: 300 becomes 0, 0, 1, 44. The bytes after the type are all
// fill.
std::string box(const char* type, std::uint32_t size, char fill = '\0') {
  std::string out(size, fill);
  for (int i = 0; i < 4; ++i) out[std::size_t(i)] = char(size >> (24 - 8 * i));
  out.replace(4, 4, type);
  return out;
}

// The file served as "/file": an MP4 layout with its index after 5 MB of
// media data.
const std::string& servedFile() {
  // The boxes lie at 0..24, 24..5000024 and 5000024..5000324. The string is built once and
  // returned by reference, so the server and the expectations read the same bytes.
  static const std::string file = box("ftyp", 24) + box("mdat", 5'000'000, 'm') + box("moov", 300, 'i');
  return file;
}

// "/file" by ranges; "/ignore" answers whole (200); "/short" sends fewer
// bytes than its Content-Range names; "/shifted" names other bytes than
// asked for; "/long" sends more than asked for; "/refuse" answers every
// range with 416 and the file's size; "/stall" never answers; "/unsized"
// serves a file whose media data runs to its end without telling its size.
const std::string& unsizedFile() {
  // A size field of 0 means that the box runs to the end of the file. The header literal begins
  // with null characters, so its length of 8 must be given or the string would come out empty. The
  // file has 5000032 bytes.
  static const std::string file = box("ftyp", 24) + std::string("\0\0\0\0mdat", 8) + std::string(5'000'000, 'm');
  return file;
}

// The order of the branches matters. A request without a Range header gets the whole file before
// most paths are looked at, and a start past the end is answered with 416 before the later
// branches, which can then cut the file without checking first again.
TestHttpResponse serve(const TestHttpRequest& request) {
  const std::string& file = servedFile();
  TestHttpResponse response;
  const auto ranges = request.headerValues("Range");
  std::uint64_t first = 0, last = file.size() - 1;
  // Both ends of an HTTP range are inclusive, while the tests use ranges that exclude their end:
  // 0..64 arrives as bytes=0-63. Hence the + 1 wherever a length is computed below.
  if (!ranges.empty()) std::sscanf(ranges[0].c_str(), "bytes=%lu-%lu", &first, &last);
  last = std::min<std::uint64_t>(last, file.size() - 1);
  auto rangeHeader = [&](std::uint64_t a, std::uint64_t b) {
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(a) + "-" + std::to_string(b) + "/" +
                                                       std::to_string(file.size()));
  };
  if (request.target == "/unsized" && !ranges.empty()) {
    const std::string& unsized = unsizedFile();
    if (first >= unsized.size()) {
      response.status = 416;
      // Names neither a range nor a size, so the client learns that the offset is past the end but
      // not where the end is.
      response.headers.emplace_back("Content-Range", "bytes */*");
      return response;
    }
    // The earlier clip used the other file, which is 292 bytes longer, so the range is clipped
    // again to this one.
    last = std::min<std::uint64_t>(last, unsized.size() - 1);
    response.status = 206;
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/*");
    response.body = unsized.substr(first, last - first + 1);
  } else if (request.target == "/stall") {
    response.stall = true;
  } else if (request.target == "/refuse" && !ranges.empty()) {
    response.status = 416;
    response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(file.size()));
  } else if (request.target == "/ignore" || ranges.empty()) {
    response.body = file;
  } else if (first >= file.size()) {
    response.status = 416;
    response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(file.size()));
  } else if (request.target == "/file") {
    response.status = 206;
    rangeHeader(first, last);
    response.body = file.substr(first, last - first + 1);
  } else if (request.target == "/short") {
    response.status = 206;
    rangeHeader(first, last);
    // For 0-63 the header names 64 bytes and the body holds 32.
    response.body = file.substr(first, (last - first + 1) / 2);
  } else if (request.target == "/shifted") {
    response.status = 206;
    // Header and body are moved together and agree with each other, so only a comparison with the
    // requested range can show the mismatch.
    rangeHeader(first + 10, last + 10);
    response.body = file.substr(first + 10, last - first + 1);
  } else if (request.target == "/long") {
    response.status = 206;
    // Header and body agree here too, with 100 bytes more than the request named.
    rangeHeader(first, last + 100);
    response.body = file.substr(first, last - first + 101);
  } else {
    response.status = 404;
  }
  return response;
}

class RangeStreamingTest : public ::testing::Test {
 protected:
  RangeStreamingTest() {
    // A proxy named in the environment could take the requests away from the loopback server. The
    // variables stay unset for the rest of the process.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
  }

  FetchRequest ranged(const char* path, std::uint64_t begin, std::uint64_t end) {
    FetchRequest request;
    request.uri = types::URI::fromString(server.url(path)).value();
    request.range = FetchByteRange{begin, end};
    return request;
  }

  // Polls for about 15 seconds at most (3000 times 5 ms). After that it returns Pending, so a hung
  // fetch fails the caller's comparison and does not block the run.
  FetchState waitDone(fetch::FetchHandle handle) {
    FetchState state = service.getFetchState(handle);
    for (int i = 0; i < 3000 && state == FetchState::Pending; ++i) {
      std::this_thread::sleep_for(5ms);
      state = service.getFetchState(handle);
    }
    return state;
  }

  // Updates the provider until `done` holds, moving the fake clock by a
  // second each time so that retries come due at once.
  template <typename Done>
  void updateUntil(HTTPDataProvider& provider, Done done) {
    // Gives up silently after 3000 turns, about 6 seconds of real time, so callers must check the
    // state they waited for.
    for (int i = 0; i < 3000 && !done(); ++i) {
      now += 1'000'000'000;
      provider.update();
      std::this_thread::sleep_for(2ms);
    }
  }

  // The provider works through the fixture's service and must not outlive it. Its size cap is 1
  // GiB, far above the served file, so the cap plays no part in tests that use this helper.
  std::unique_ptr<HTTPDataProvider> provider(const char* path, std::unique_ptr<IAVDataPrefetcher> prefetcher) {
    return std::make_unique<HTTPDataProvider>(service, server.url(path), 0, false, std::move(prefetcher), ByteSpan(),
                                              "same-origin", 1ull << 30, [] { return now; });
  }

  // The fake clock in nanoseconds. It is static so that the clock lambdas need no capture, and it
  // is not reset between tests, so only differences between its values mean anything.
  static inline std::int64_t now = 0;
  QuietLogger logger;
  // Members are destroyed in reverse order, so the service goes first, while the server and the
  // logger it was given still exist.
  TestHttpServer server{serve};
  FetchAsyncService service{logger};
};

TEST_F(RangeStreamingTest, RangeAnswersMustHoldExactlyTheBytesAskedFor) {
  const struct {
    const char* path;
    std::uint64_t begin, end;
    FetchState state;
    std::int32_t status;
  } cases[] = {
      {"/file", 0, 64, FetchState::Succeeded, 206},
      // Past the end the answer is cut where the file ends.
      {"/file", servedFile().size() - 10, servedFile().size() + 1000, FetchState::Succeeded, 206},
      {"/file", servedFile().size() + 5, servedFile().size() + 10, FetchState::Failed, 416},
      {"/ignore", 0, 64, FetchState::Failed, 200},
      {"/short", 0, 64, FetchState::Failed, 206},
      {"/shifted", 0, 64, FetchState::Failed, 206},
      {"/long", 0, 64, FetchState::Failed, 0},
  };
  for (const auto& c : cases) {
    // The status code alone does not decide the outcome: /short and /shifted carry a 206 and still
    // have to fail.
    const fetch::FetchHandle handle = service.fetchAsync(ranged(c.path, c.begin, c.end));
    EXPECT_EQ(waitDone(handle), c.state) << c.path << " " << c.begin;
    EXPECT_EQ(service.getFetchStatusCode(handle), c.status) << c.path << " " << c.begin;
    // The total size comes from Content-Range. A good 206 and a 416 must both report it, while a
    // rejected 206 must report none, which value_or turns into 0. The rows for /ignore and /long
    // are not checked for it.
    if (c.status == 206 || c.status == 416) {
      EXPECT_EQ(service.getFetchTotalSize(handle).value_or(0), c.state == FetchState::Succeeded || c.status == 416
                                                                     ? servedFile().size()
                                                                     : 0)
          << c.path;
    }
    if (c.state == FetchState::Succeeded) {
      const auto body = service.getFetchResult(handle);
      // The row that starts ten bytes before the end asks for 1010 bytes and must get 10.
      const std::uint64_t end = std::min<std::uint64_t>(c.end, servedFile().size());
      ASSERT_EQ(body->size, end - c.begin);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(body->bytes.get()), body->size),
                servedFile().substr(c.begin, end - c.begin));
    }
    service.releaseFetch(handle);
  }
}

TEST_F(RangeStreamingTest, StreamsTheIndexFirstAndTheMediaDataOnlyWhenRead) {
  auto streamed = provider("/file", std::make_unique<MP4MetadataPrefetcher>());
  // The provider stays in Prefetching while the walk over the boxes runs, and any other state ends
  // the wait, so the assertion that follows tells success from failure.
  updateUntil(*streamed, [&] { return streamed->state() != HTTPDataProvider::State::Prefetching; });
  ASSERT_EQ(streamed->state(), HTTPDataProvider::State::RangeStreaming) << streamed->errorText();
  const std::uint64_t size = servedFile().size();
  EXPECT_EQ(streamed->getSize(), size);
  // The last 300 bytes are the whole moov box, which the walk must have fetched.
  EXPECT_TRUE(streamed->isRangeAvailable(size - 300, size));
  // The first window (4 MiB) holds the file's start; the media data behind
  // it is fetched only when read.
  EXPECT_FALSE(streamed->isRangeAvailable(4'500'000, 4'500'001));
  // One Range header on each request shows that the file was never asked for whole.
  for (const auto& request : server.requests()) EXPECT_EQ(request.headerValues("Range").size(), 1u);
  std::string seen;
  // Nothing is there to answer with yet, so the callback runs during a later update. It writes to
  // seen by reference, and seen must stay alive until then.
  streamed->readAsync(4'500'000, 4'500'010, [&](ByteSpan bytes) { seen.assign(bytes.begin(), bytes.end()); });
  updateUntil(*streamed, [&] { return !seen.empty(); });
  EXPECT_EQ(seen, servedFile().substr(4'500'000, 10));
  EXPECT_FALSE(streamed->getData().hasValue());
}

// Finishes at once: the provider streams from its first update.
class NoMetadata final : public IAVDataPrefetcher {
 public:
  Step step(IResourceDataProvider&) override { return Step::Finished; }
  bool isDone() const override { return true; }
  std::optional<std::uint64_t> getTotalSize() const override { return std::nullopt; }
  void setTotalSize(std::uint64_t) override {}
  void reset() override {}
  std::uint64_t currentOffset() const override { return 0; }
};

TEST_F(RangeStreamingTest, MisbehavingServersFailTheStreamWithoutPlacingBytes) {
  const struct {
    const char* path;
    std::size_t requests;  // the first and its three retries, or one
    const char* reason;
  } cases[] = {
      {"/ignore", 1, "The server does not serve byte ranges."},
      {"/short", 4, "Failed to fetch range after max retries: The body of "},
      {"/shifted", 4, "Failed to fetch range after max retries: Content-Range \"bytes 110-"},
      {"/long", 4, "Failed to fetch range after max retries: Response body exceeds the limit of 4194304 bytes."},
  };
  for (const auto& c : cases) {
    // The cases share one server, so requests are counted as a difference from here.
    const std::size_t before = server.requests().size();
    auto streamed = provider(c.path, std::make_unique<NoMetadata>());
    // The prefetcher is done at once, so a single update takes the provider out of prefetching
    // before the read.
    streamed->update();
    bool answered = false;
    // Starts at 1 so that a final 0 can only have come from the callback.
    std::size_t length = 1;
    // The read is fetched as a window of 4194304 bytes from offset 100, not as 100 bytes. That is
    // why the shifted answer starts at 110 and the long one exceeds a limit of exactly that size.
    streamed->readAsync(100, 200, [&](ByteSpan bytes) {
      answered = true;
      length = bytes.size();
    });
    updateUntil(*streamed, [&] { return streamed->state() == HTTPDataProvider::State::Failed; });
    EXPECT_TRUE(streamed->errorText().starts_with(c.reason)) << c.path << ": " << streamed->errorText();
    EXPECT_EQ(streamed->failure(), streamed->errorText()) << c.path;
    // A reader still waiting when the stream fails must be answered with an empty span, or it
    // would wait forever.
    EXPECT_TRUE(answered && length == 0) << c.path;
    // Bytes from a rejected answer must not enter the buffer, where later reads would take them
    // for the requested ones.
    EXPECT_TRUE(streamed->buffer().ranges.empty()) << c.path;
    EXPECT_EQ(server.requests().size() - before, c.requests) << c.path;
  }
}

// A reader that asks for its range on every update, as the demuxer and the
// decoders do, while the range fails: the first request and its three
// retries, 100, 200 and 400 ms apart, then the stream fails.
TEST_F(RangeStreamingTest, AFailingRangeIsAskedForFourTimesHoweverOftenItIsRead) {
  for (const auto& [path, why] : {std::pair{"/short", "The body of"}, std::pair{"/refuse", "HTTP status 416"}}) {
    const std::size_t before = server.requests().size();
    auto streamed = provider(path, std::make_unique<NoMetadata>());
    streamed->update();
    std::vector<std::int64_t> issued;
    std::size_t seen = server.requests().size();
    for (int i = 0; i < 3000 && !streamed->hasFailed(); ++i) {
      // Both calls repeat on each turn. Neither may start a request of its own while one is
      // running or a retry is waiting.
      streamed->readAsync(100, 200, {});
      streamed->prefetch(100, 200);
      // Steps of 50 ms are finer than the shortest retry delay of 100 ms. The one-second steps of
      // updateUntil would jump over all three delays and hide their length.
      now += 50'000'000;
      streamed->update();
      std::this_thread::sleep_for(1ms);
      // Notes the fake time at which the server's count was seen to grow, with one entry for each
      // new request.
      if (const std::size_t count = server.requests().size(); count > seen) {
        issued.insert(issued.end(), count - seen, now);
        seen = count;
      }
    }
    EXPECT_TRUE(streamed->errorText().starts_with(std::string("Failed to fetch range after max retries: ") + why))
        << path << ": " << streamed->errorText();
    EXPECT_EQ(server.requests().size() - before, 4u) << path;
    ASSERT_EQ(issued.size(), 4u) << path;
    for (std::size_t k = 1; k < issued.size(); ++k) {
      // The shift doubles the delay: 100 ms for k = 1, 200 ms for k = 2 and 400 ms for k = 3.
      // These are lower bounds, since a retry goes out on the first update after it comes due.
      EXPECT_GE(issued[k] - issued[k - 1], std::int64_t(100'000'000) << (k - 1)) << path << " retry " << k;
    }
    EXPECT_FALSE(streamed->isRangeAvailable(100, 200)) << path;
  }
}

TEST_F(RangeStreamingTest, AStalledRangeTimesOutFourTimesThenFailsTheStream) {
  fetch::FetchLimits limits;
  limits.timeoutMs = 100;
  // The timeout belongs to the service, so this test needs its own. It is declared before the
  // provider that uses it and is therefore destroyed after it.
  FetchAsyncService quick(logger, limits);
  auto streamed = std::make_unique<HTTPDataProvider>(quick, server.url("/stall"), 0, false,
                                                     std::make_unique<NoMetadata>(), ByteSpan(), "same-origin",
                                                     1ull << 30, [] { return now; });
  streamed->update();
  bool answered = false;
  // Becomes true only for an empty span, which is the answer a failed read gets.
  streamed->readAsync(100, 200, [&](ByteSpan bytes) { answered = bytes.empty(); });
  updateUntil(*streamed, [&] { return streamed->hasFailed(); });
  EXPECT_EQ(streamed->errorText(),
            "Failed to fetch range after max retries: timed out: no complete answer within 0.1 s");
  EXPECT_TRUE(answered);
  // Counts connections because a stalled request never gets an answer. The fixture makes a new
  // server for each test, so the count starts at zero.
  EXPECT_EQ(server.acceptedConnections(), 4);
}

// The walk probes for the end of media data of unknown length 100 MiB out,
// past a cap of 1 MiB: the provider fails from inside the walk's step,
// which outlives it.
TEST_F(RangeStreamingTest, AProbePastTheSizeCapFailsTheStreamFromInsideTheWalk) {
  // This path never tells its total size, which is what makes the walk probe for the end.
  auto streamed = std::make_unique<HTTPDataProvider>(service, server.url("/unsized"), 0, false,
                                                     std::make_unique<MP4MetadataPrefetcher>(), ByteSpan(),
                                                     "same-origin", 1ull << 20, [] { return now; });
  updateUntil(*streamed, [&] { return streamed->hasFailed(); });
  EXPECT_EQ(streamed->errorText(), "The resource exceeds the limit of 1048576 bytes.");
}

// The same path fails a provider that has already left prefetching. While the walk still runs, a
// whole answer is accepted as a full download, and getData can then serve it.
TEST_F(RangeStreamingTest, AServerWithoutRangesIsDownloadedWholeWhilePrefetching) {
  auto streamed = provider("/ignore", std::make_unique<MP4MetadataPrefetcher>());
  updateUntil(*streamed, [&] { return streamed->isComplete() || streamed->hasFailed(); });
  ASSERT_TRUE(streamed->isComplete()) << streamed->errorText();
  auto data = streamed->getData();
  ASSERT_TRUE(data.hasValue());
  EXPECT_EQ(data.value().size, servedFile().size());
}

// A provider over a file that has only the bytes asked for so far; records
// every range the walk asks for.
class RecordingProvider final : public IResourceDataProvider {
 public:
  RecordingProvider(std::string file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
  // The range must lie inside one arrived range, as neighbours are not joined: 0..8 and 8..24
  // together do not cover 0..24. An empty range is available without any arrival.
  bool isRangeAvailable(std::uint64_t start, std::uint64_t end) const override {
    for (const auto& [a, b] : arrived_) {
      if (a <= start && end <= b) return true;
    }
    return start >= end;
  }
  bool isOffsetAvailable(std::uint64_t offset) const override { return isRangeAvailable(offset, offset + 1); }
  // The callback is never called, so the walk has to find out about arrivals by asking again on
  // its next step. A request past the end is recorded as well, though nothing arrives for it.
  void readAsync(std::uint64_t start, std::uint64_t end, ReadCallback) override {
    requests.emplace_back(start, end);
    // What lies in the file arrives; nothing arrives past its end.
    if (end <= file_.size()) arrived_.emplace_back(start, end);
  }
  void prefetch(std::uint64_t, std::uint64_t) override {}
  // The span points into file_ and is valid only while this provider lives.
  ByteSpan getAvailableSpan(std::uint64_t start, std::uint64_t end) const override {
    if (!isRangeAvailable(start, end)) return {};
    return ByteSpan(reinterpret_cast<const std::uint8_t*>(file_.data()) + start, end - start);
  }
  Result<types::Data> getData() const override { return makeError(ErrorId::COMPUTE_DATA_PROVIDER_EMPTY, {{"kind", std::string("test")}}); }
  // A size of 0 stands for one not known yet, as in the probing test.
  std::uint64_t getSize() const override { return size_; }
  bool supportsRangeReads() const override { return true; }
  bool isComplete() const override { return complete; }
  void update() override {}

  std::vector<std::pair<std::uint64_t, std::uint64_t>> requests;
  bool complete = false;

 private:
  std::string file_;
  std::uint64_t size_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> arrived_;
};

// The step limit turns a walk that never ends into a returned Waiting, which fails the caller's
// comparison.
IAVDataPrefetcher::Step walk(MP4MetadataPrefetcher& prefetcher, RecordingProvider& provider, int steps = 50) {
  IAVDataPrefetcher::Step step = IAVDataPrefetcher::Step::Waiting;
  for (int i = 0; i < steps && step == IAVDataPrefetcher::Step::Waiting; ++i) step = prefetcher.step(provider);
  return step;
}

using Requests = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

TEST(MP4MetadataPrefetcher, FetchesBoxesWholeButOnlyTheStartOfMediaData) {
  // ftyp, moov, mdat of known size: the mdat is asked for 20 bytes only.
  const std::string inOrder = box("ftyp", 24) + box("moov", 100) + box("mdat", 1000);
  RecordingProvider provider(inOrder, inOrder.size());
  MP4MetadataPrefetcher prefetcher;
  EXPECT_EQ(walk(prefetcher, provider), IAVDataPrefetcher::Step::Finished);
  // Each box costs a request for its 8-byte header and then one from the box's start: 0..24 for
  // ftyp, 24..124 for moov, and 124..144 for the mdat.
  EXPECT_EQ(provider.requests, (Requests{{0, 8}, {0, 24}, {24, 32}, {24, 124}, {124, 132}, {124, 144}}));
  // The index after a large mdat: the media data is skipped.
  const std::string late = box("ftyp", 24) + box("mdat", 50'000) + box("moov", 100);
  RecordingProvider after(late, late.size());
  MP4MetadataPrefetcher second;
  EXPECT_EQ(walk(second, after), IAVDataPrefetcher::Step::Finished);
  // The mdat starts at 24 and is 50000 bytes long, so the next header is read at 50024 without the
  // bytes between 44 and 50024 being asked for.
  EXPECT_EQ(after.requests, (Requests{{0, 8}, {0, 24}, {24, 32}, {24, 44}, {50'024, 50'032}, {50'024, 50'124}}));
}

TEST(MP4MetadataPrefetcher, FailsOnImpossibleSizesAndStopsAtAnEmptyFile) {
  std::string large = box("ftyp", 24) + box("mdat", 16);
  // The mdat's size field is bytes 24 to 27 and held 0, 0, 0, 16. Setting the last one to 1 makes
  // the whole field 1.
  large[27] = 1;  // size field 1: a 64-bit size of 8 follows
  // The 64-bit size follows the type, at 32..40. A box with such a field has a 16-byte header, so
  // a size of 8 is impossible, and stepping by it would land inside the header.
  large.replace(32, 8, std::string("\0\0\0\0\0\0\0\x08", 8));
  RecordingProvider bad(large, large.size());
  MP4MetadataPrefetcher prefetcher;
  EXPECT_EQ(walk(prefetcher, bad), IAVDataPrefetcher::Step::Failed);
  // A size of 4 is less than the 8 bytes that the size and type take up themselves.
  const std::string tiny = box("ftyp", 24) + std::string("\0\0\0\x04moov", 8);
  RecordingProvider small(tiny, tiny.size());
  MP4MetadataPrefetcher third;
  EXPECT_EQ(walk(third, small), IAVDataPrefetcher::Step::Failed);
  RecordingProvider empty("", 0);
  // Complete with a size of 0 means truly empty, not unknown, so the walk ends without asking for
  // anything.
  empty.complete = true;
  MP4MetadataPrefetcher fourth;
  EXPECT_EQ(fourth.step(empty), IAVDataPrefetcher::Step::Finished);
  EXPECT_TRUE(empty.requests.empty());
}

TEST(MP4MetadataPrefetcher, ProbesFurtherOutForTheEndOfABoxOfUnknownLength) {
  const std::string file = box("ftyp", 24) + std::string("\0\0\0\0mdat", 8) + std::string(100, 'm');
  RecordingProvider provider(file, 0);
  MP4MetadataPrefetcher prefetcher;
  // The three steps ask for the ftyp header, the whole ftyp and the mdat header.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(prefetcher.step(provider), IAVDataPrefetcher::Step::Waiting);
  ASSERT_EQ(provider.requests.size(), 3u);
  const std::uint64_t mib = 1ull << 20;
  EXPECT_EQ(prefetcher.step(provider), IAVDataPrefetcher::Step::Waiting);
  // A probe asks for a single byte, at a distance counted from the box's start at 24. The file has
  // only 132 bytes, so the byte never arrives and the next step looks 200 MiB out.
  EXPECT_EQ(provider.requests.back(), (std::pair<std::uint64_t, std::uint64_t>{24 + 100 * mib, 24 + 100 * mib + 1}));
  EXPECT_EQ(prefetcher.step(provider), IAVDataPrefetcher::Step::Waiting);
  EXPECT_EQ(provider.requests.back(), (std::pair<std::uint64_t, std::uint64_t>{24 + 200 * mib, 24 + 200 * mib + 1}));
  // Once the provider learns the size the box ends there.
  prefetcher.setTotalSize(file.size());
  // With the size known to be 132 the open-ended box stops there, no box follows, and the walk
  // finishes though its probes were never answered.
  EXPECT_EQ(walk(prefetcher, provider), IAVDataPrefetcher::Step::Finished);
  EXPECT_EQ(prefetcher.getTotalSize(), file.size());
}

}  // namespace
}  // namespace qor::compute
