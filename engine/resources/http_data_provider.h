// An HTTP(S) resource read through the fetch service: downloaded whole, or
// by byte ranges on demand (after a prefetcher has fetched the container's
// metadata), with retries. A range answer that does not hold exactly the
// bytes asked for is an error, never bytes at the wrong place; so is a 416
// for bytes inside the resource's known size (or, streaming, of a size not
// known). A failed range is asked for again only by its three retries,
// however often readers ask for it, and its fourth failure fails the
// stream. The size cap and the time-outs are those of whole downloads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/resources/av_data_prefetcher.h"
#include "engine/resources/data_provider.h"
#include "engine/resources/fetch_types.h"
#include "engine/resources/streaming_buffer.h"

namespace qor::fetch {
class FetchAsyncService;
}

namespace qor::compute {

class HTTPDataProvider final : public IResourceDataProvider {
 public:
  enum class State : std::int32_t { Prefetching = 0, RangeStreaming = 1, WholeDownload = 2, Complete = 3, Failed = 4 };
  // Nanoseconds of a monotonic clock.
  using Clock = std::int64_t (*)();
  // The steady clock's nanoseconds: the clock unless a test gives another.
  static std::int64_t steadyNow();

  // Windows of range requests: at least 256 KiB unless the resource ends
  // sooner, at most 4 MiB.
  static constexpr std::uint64_t kMinRequest = 262144;
  static constexpr std::uint64_t kMaxWindow = 4194304;
  // A failed range is asked for again after 100, 200 and 400 ms.
  static constexpr std::int32_t kMaxRetries = 3;
  // The wait before retry number `retry` + 1 (counting from 0), in
  // nanoseconds: 100 ms, doubled for each retry before it.
  static constexpr std::int64_t retryDelay(std::int32_t retry) { return std::int64_t(100'000'000) << retry; }

  // `initialBytes` were downloaded from offset 0 already. Without a
  // prefetcher the whole resource is downloaded (unless the initial bytes
  // hold it all). A resource larger than `maxBytes` fails.
  HTTPDataProvider(fetch::FetchAsyncService& fetchService, std::string url, std::uint64_t total, bool totalKnown,
                   std::unique_ptr<IAVDataPrefetcher> prefetcher, ByteSpan initialBytes, std::string credentialsMode,
                   std::uint64_t maxBytes, Clock clock = nullptr);
  HTTPDataProvider(const HTTPDataProvider&) = delete;
  HTTPDataProvider& operator=(const HTTPDataProvider&) = delete;
  ~HTTPDataProvider() override;

  bool isRangeAvailable(std::uint64_t start, std::uint64_t end) const override;
  bool isOffsetAvailable(std::uint64_t offset) const override { return isRangeAvailable(offset, offset + 1); }
  void readAsync(std::uint64_t start, std::uint64_t end, ReadCallback callback) override;
  void prefetch(std::uint64_t start, std::uint64_t end) override;
  ByteSpan getAvailableSpan(std::uint64_t start, std::uint64_t end) const override;
  // Shares the buffer once every byte is there ("COMPUTE.HTTP_DATA_NO_BUFFER",
  // "COMPUTE.DATA_PROVIDER_NOT_FULLY_AVAILABLE", "COMPUTE.DATA_PROVIDER_EMPTY",
  // "COMPUTE.DATA_PROVIDER_TOO_LARGE", kind "HTTP").
  Result<types::Data> getData() const override;
  std::uint64_t getSize() const override { return totalSize_; }
  bool supportsRangeReads() const override { return rangeReads_; }
  bool isComplete() const override { return state_ == State::Complete; }
  bool hasFailed() const override { return state_ == State::Failed; }
  std::string failure() const override { return hasFailed() ? errorText_ : std::string(); }
  void update() override;

  State state() const { return state_; }
  const std::string& errorText() const { return errorText_; }
  const StreamingBuffer& buffer() const { return *buffer_; }

 private:
  struct InFlightRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::int32_t attempts = 0;
  };
  struct PendingRead {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    ReadCallback callback;
  };
  struct RangeRetry {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::int32_t attempts = 0;
    std::int64_t dueTime = 0;
  };
  enum class RangeOutcome { Pending, Done, Failed };

  void fail(std::string reason);
  void startWholeDownload();
  void updateWholeDownload();
  void updateRanges();
  void updatePrefetching();
  RangeOutcome collectRange(fetch::FetchHandle handle, const InFlightRange& range);
  bool learnTotalSize(std::uint64_t size);
  void onRangeFetched(fetch::FetchHandle handle, const InFlightRange& range);
  void onRangeFailed(fetch::FetchHandle handle, const InFlightRange& range);
  // Asks for the range again after 100, 200 and 400 ms; the fourth failure
  // fails the stream, saying `why` (or, while prefetching, starts the whole
  // download).
  void retryOrFail(const InFlightRange& range, const std::string& why);
  void issueDueRetries();
  void fetchRange(std::uint64_t start, std::uint64_t end, std::int32_t attempts = 0);
  void scheduleFetch(std::uint64_t start, std::uint64_t end, bool windowed);
  // A request or a retry covers part of the range.
  bool overlapsOutstanding(std::uint64_t start, std::uint64_t end) const;
  void serveReads();
  void failReads(std::uint64_t start, std::uint64_t end);
  void releaseAll();
  bool streaming() const { return state_ == State::Prefetching || state_ == State::RangeStreaming; }

  fetch::FetchAsyncService* fetchService_;
  std::string url_;
  std::string credentialsMode_;
  std::uint64_t maxBytes_;
  Clock clock_;
  std::shared_ptr<StreamingBuffer> buffer_ = std::make_shared<StreamingBuffer>();
  State state_ = State::WholeDownload;
  std::uint64_t totalSize_ = 0;
  bool rangeReads_ = false;
  std::string errorText_;
  std::unique_ptr<IAVDataPrefetcher> prefetcher_;
  std::unordered_map<fetch::FetchHandle, InFlightRange> inFlight_;
  std::vector<PendingRead> pendingReads_;
  std::vector<RangeRetry> retries_;
  fetch::FetchHandle wholeHandle_ = -1;
};

}  // namespace qor::compute
