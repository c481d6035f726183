/*
 * Serves byte ranges of one HTTP resource from a growing buffer, fetched piecewise by range
 * requests or as one whole download. Reads that the buffer cannot answer wait in a list, and
 * update() has to be called repeatedly to collect finished fetches, answer those reads and send
 * due retries. A provider given a prefetcher starts by stepping it, then streams ranges; it falls
 * back to the whole download when the walk fails or ranges prove unusable during it. Complete and
 * Failed are final states. The methods take no lock and run read callbacks directly, so calls must
 * not overlap across threads.
 */
#include "engine/resources/http_data_provider.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "engine/resources/fetch_async_service.h"
#include "engine/types/uri.h"

namespace qor::compute {

namespace {

// Doubles as the exclusive end of an unbounded range and as the ceiling of saturatingAdd.
constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();

// Compares before adding, so the sum cannot wrap: kNoEnd - 10 plus 20 gives kNoEnd, where plain
// unsigned addition would give 9.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) { return a > kNoEnd - b ? kNoEnd : a + b; }

bool isSuccessStatus(std::int32_t status) { return status >= 200 && status < 300; }

}  // namespace

// Nanoseconds on a monotonic clock, so changes of the system time do not shift retries. A clock
// passed to the constructor must count in the same unit as retryDelay, since the two are added.
std::int64_t HTTPDataProvider::steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The fetch service is kept as a bare pointer and must outlive the provider, whose destructor
// still releases handles through it. A null clock selects steadyNow.
HTTPDataProvider::HTTPDataProvider(fetch::FetchAsyncService& fetchService, std::string url, std::uint64_t total,
                                   bool totalKnown, std::unique_ptr<IAVDataPrefetcher> prefetcher,
                                   ByteSpan initialBytes, std::string credentialsMode, std::uint64_t maxBytes,
                                   Clock clock)
    : fetchService_(&fetchService),
      url_(std::move(url)),
      credentialsMode_(std::move(credentialsMode)),
      maxBytes_(maxBytes),
      clock_(clock != nullptr ? clock : &steadyNow) {
  // Checked before the buffer is made, so an oversized resource costs no allocation of its size.
  if (totalKnown && total > maxBytes_) {
    fail(fmt::format("The resource of {} bytes exceeds the limit of {} bytes.", total, maxBytes_));
    return;
  }
  // A known total of 0 is treated like an unknown one, because totalSize_ == 0 means "not known
  // yet" throughout.
  if (totalKnown && total > 0) {
    totalSize_ = total;
    buffer_ = std::make_shared<StreamingBuffer>(total);
  }
  if (!initialBytes.empty()) {
    // Initial bytes beyond the known size are dropped: 1200 bytes for a resource of 1000 write
    // only the first 1000.
    const std::uint64_t length = totalSize_ > 0 ? std::min<std::uint64_t>(initialBytes.size(), totalSize_) : initialBytes.size();
    buffer_->write(0, initialBytes.data(), length);
  }
  // With a prefetcher no request is sent here; the first update() steps it, and its reads cause
  // the fetches.
  if (prefetcher) {
    prefetcher_ = std::move(prefetcher);
    rangeReads_ = true;
    state_ = State::Prefetching;
    if (totalSize_ > 0) prefetcher_->setTotalSize(totalSize_);
    return;
  }
  if (totalSize_ > 0 && initialBytes.size() >= totalSize_) {
    state_ = State::Complete;
  } else {
    startWholeDownload();
  }
}

HTTPDataProvider::~HTTPDataProvider() { releaseAll(); }

// Pending reads are left alone on purpose: after a switch to the whole download they still wait
// for their bytes. Handles are reset to -1 and the maps emptied, so a second call releases nothing
// twice.
void HTTPDataProvider::releaseAll() {
  for (const auto& entry : inFlight_) fetchService_->releaseFetch(entry.first);
  inFlight_.clear();
  retries_.clear();
  if (wholeHandle_ >= 0) fetchService_->releaseFetch(wholeHandle_);
  wholeHandle_ = -1;
}

// The state is set before the callbacks run, so a callback that reads again gets an empty span at
// once instead of being queued. This also empties inFlight_ and retries_, so callers must return
// afterwards and hold no references into them.
void HTTPDataProvider::fail(std::string reason) {
  state_ = State::Failed;
  errorText_ = std::move(reason);
  releaseAll();
  prefetcher_.reset();
  failReads(0, kNoEnd);
}

// Drops all range work but keeps the waiting reads, which updateWholeDownload answers once the
// body is there, or fail() answers with nothing.
void HTTPDataProvider::startWholeDownload() {
  releaseAll();
  prefetcher_.reset();
  rangeReads_ = false;
  state_ = State::WholeDownload;
  auto address = types::URI::fromString(url_);
  if (!address.hasValue()) return fail(address.error().getMessageText());
  fetch::FetchRequest request;
  request.uri = std::move(address).value();
  request.maxBodyBytes = maxBytes_;
  wholeHandle_ = fetchService_->fetchAsync(request, credentialsMode_);
}

void HTTPDataProvider::updateWholeDownload() {
  if (wholeHandle_ < 0) return;
  const fetch::FetchState fetched = fetchService_->getFetchState(wholeHandle_);
  if (fetched == fetch::FetchState::Pending) return;
  std::shared_ptr<const types::Data> body;
  // Body and error text are taken before releaseFetch, while the handle is still valid.
  if (fetched == fetch::FetchState::Succeeded) body = fetchService_->getFetchResult(wholeHandle_);
  const std::string why = fetched == fetch::FetchState::Failed ? fetchService_->getFetchError(wholeHandle_) : "";
  fetchService_->releaseFetch(wholeHandle_);
  wholeHandle_ = -1;
  if (fetched == fetch::FetchState::Failed) return fail(fmt::format("Failed to download full file: {}", why));
  if (!body || body->size == 0) return fail("Empty download response");
  // The body's own size replaces whatever size was known before, and a fresh buffer replaces the
  // partly filled one.
  totalSize_ = body->size;
  buffer_ = std::make_shared<StreamingBuffer>(body->size);
  buffer_->write(0, reinterpret_cast<const std::uint8_t*>(body->bytes.get()), body->size);
  // Set before the callbacks, so that a read made inside one is answered immediately. The list is
  // moved out first because callbacks may call back into the provider.
  state_ = State::Complete;
  // Every read gets its bytes, or nothing where it reaches past the end.
  std::vector<PendingRead> reads = std::move(pendingReads_);
  pendingReads_.clear();
  for (PendingRead& read : reads) read.callback(getAvailableSpan(read.start, read.end));
}

// The end is exclusive and is cut to the known size and to maxBytes_. A start at or past maxBytes_
// fails the provider; a start past the known size just sends nothing.
void HTTPDataProvider::fetchRange(std::uint64_t start, std::uint64_t end, std::int32_t attempts) {
  if (totalSize_ > 0) end = std::min(end, totalSize_);
  if (end > maxBytes_) end = maxBytes_;
  if (start >= end) {
    if (start >= maxBytes_) fail(fmt::format("The resource exceeds the limit of {} bytes.", maxBytes_));
    return;
  }
  auto address = types::URI::fromString(url_);
  if (!address.hasValue()) return fail(address.error().getMessageText());
  fetch::FetchRequest request;
  request.uri = std::move(address).value();
  request.range = fetch::FetchByteRange{start, end};
  const fetch::FetchHandle handle = fetchService_->fetchAsync(request, credentialsMode_);
  inFlight_[handle] = InFlightRange{start, end, attempts};
}

// Ranges are half-open, so touching ones do not overlap: [0, 100) and [100, 200) give false, [0,
// 101) and [100, 200) give true.
bool HTTPDataProvider::overlapsOutstanding(std::uint64_t start, std::uint64_t end) const {
  // A range waiting for its retry is asked for again only by the retry, so
  // that a failing range costs four requests however often it is read.
  return std::any_of(inFlight_.begin(), inFlight_.end(),
                     [&](const auto& entry) { return entry.second.start < end && start < entry.second.end; }) ||
         std::any_of(retries_.begin(), retries_.end(),
                     [&](const RangeRetry& retry) { return retry.start < end && start < retry.end; });
}

// Requests at most one missing stretch per call. With windowed set it reads ahead past the end by
// up to kMaxWindow; otherwise it stops at the end, apart from the minimum request size.
void HTTPDataProvider::scheduleFetch(std::uint64_t start, std::uint64_t end, bool windowed) {
  std::uint64_t limit = windowed ? saturatingAdd(end, kMaxWindow) : end;
  if (totalSize_ > 0) limit = std::min(limit, totalSize_);
  if (limit <= start) return;
  // Relies on the ranges being in ascending order. With [0, 100) and [500, 600) held, a request
  // from 50 moves its start to 100, and its limit is lowered to 500 if it lay beyond that.
  for (const StreamingBuffer::Range& range : buffer_->ranges) {
    if (range.second <= start) continue;
    if (range.first > start) {
      limit = std::min(limit, range.first);
      break;
    }
    start = range.second;
    if (start >= limit) return;
  }
  const std::uint64_t windowEnd = windowed ? std::min(saturatingAdd(start, kMaxWindow), limit) : limit;
  if (windowEnd <= start || overlapsOutstanding(start, windowEnd)) return;
  // Small gaps are widened to kMinRequest to avoid many tiny requests, even if that fetches some
  // bytes already held. fetchRange cuts the result to the resource's size again.
  const std::uint64_t requestEnd = windowEnd - start >= kMinRequest ? windowEnd : saturatingAdd(start, kMinRequest);
  fetchRange(start, requestEnd);
}

// The callback may run before this returns: for an empty range, for bytes already held, and when
// nothing more can arrive. An empty span means that the bytes are not to be had.
void HTTPDataProvider::readAsync(std::uint64_t start, std::uint64_t end, ReadCallback callback) {
  if (end <= start) {
    if (callback) callback({});
    return;
  }
  if (buffer_->covers(start, end) && state_ != State::Failed) {
    if (callback) callback(getAvailableSpan(start, end));
    return;
  }
  if (state_ == State::Failed || state_ == State::Complete) {
    // Nothing more arrives.
    if (callback) callback({});
    return;
  }
  // Queued before the fetch is scheduled, because scheduling can fail the provider, and fail()
  // then answers this read too.
  if (callback) pendingReads_.push_back(PendingRead{start, end, std::move(callback)});
  if (streaming()) scheduleFetch(start, end, true);
}

// Asks for bytes without a reader waiting for them, and so without the read-ahead window. Ranges
// held already, or lying wholly inside one request in flight, are skipped.
void HTTPDataProvider::prefetch(std::uint64_t start, std::uint64_t end) {
  if (end <= start || !streaming() || buffer_->covers(start, end)) return;
  if (std::any_of(inFlight_.begin(), inFlight_.end(),
                  [&](const auto& entry) { return entry.second.start <= start && end <= entry.second.end; })) {
    return;
  }
  if (totalSize_ > 0) end = std::min(end, totalSize_);
  if (end <= start) return;
  scheduleFetch(start, end, false);
}

// After a failure this is false even for bytes that did arrive, matching readAsync.
bool HTTPDataProvider::isRangeAvailable(std::uint64_t start, std::uint64_t end) const {
  return state_ != State::Failed && buffer_->covers(start, end);
}

// All or nothing: one missing byte gives an empty span. The result is a view into the buffer, not
// a copy, and does not keep the buffer alive.
ByteSpan HTTPDataProvider::getAvailableSpan(std::uint64_t start, std::uint64_t end) const {
  if (start >= end || !buffer_->covers(start, end) || buffer_->bytes.size() < end) return {};
  return ByteSpan(buffer_->bytes.data() + start, end - start);
}

Result<types::Data> HTTPDataProvider::getData() const {
  if (!buffer_) return makeError(ErrorId::COMPUTE_HTTP_DATA_NO_BUFFER);
  if (!isComplete()) return makeError(ErrorId::COMPUTE_DATA_PROVIDER_NOT_FULLY_AVAILABLE, {{"kind", std::string("HTTP")}});
  const StreamingBuffer& buffer = *buffer_;
  if (buffer.totalSize == 0 || !buffer.sized || buffer.bytes.size() < buffer.totalSize) {
    return makeError(ErrorId::COMPUTE_DATA_PROVIDER_EMPTY, {{"kind", std::string("HTTP")}});
  }
  // The size field of the data has 32 bits; 4294967296 bytes would be cast to 0.
  if (buffer.totalSize > 0xFFFFFFFFull) {
    return makeError(ErrorId::COMPUTE_DATA_PROVIDER_TOO_LARGE, {{"kind", std::string("HTTP")}});
  }
  types::Data data;
  // The data keeps the buffer alive after the provider is gone.
  auto* first = reinterpret_cast<std::byte*>(buffer_->bytes.data());
  // Shares ownership of the whole buffer object while pointing at its first byte, so no bytes are
  // copied.
  data.bytes = std::shared_ptr<std::byte[]>(buffer_, first);
  data.size = static_cast<std::uint32_t>(buffer.totalSize);
  return data;
}

// Answers the reads whose bytes are now complete, then looks for those still waiting with no
// request under way.
void HTTPDataProvider::serveReads() {
  std::vector<PendingRead> ready;
  // Ready reads leave the list before any callback runs, since a callback may call readAsync and
  // append to that same list.
  std::erase_if(pendingReads_, [&](PendingRead& read) {
    if (!buffer_->covers(read.start, read.end)) return false;
    ready.push_back(std::move(read));
    return true;
  });
  for (PendingRead& read : ready) read.callback(getAvailableSpan(read.start, read.end));
  if (!streaming()) return;
  // Iterates over a copy, because scheduleFetch can end in fail(), which removes entries from
  // pendingReads_.
  const std::vector<PendingRead> waiting(pendingReads_.begin(), pendingReads_.end());
  for (const PendingRead& read : waiting) {
    if (!overlapsOutstanding(read.start, read.end)) scheduleFetch(read.start, read.end, true);
  }
}

// Gives an empty span to each read that touches [start, end), even if only partly. failReads(0,
// kNoEnd) therefore reaches all pending reads.
void HTTPDataProvider::failReads(std::uint64_t start, std::uint64_t end) {
  std::vector<PendingRead> failed;
  std::erase_if(pendingReads_, [&](PendingRead& read) {
    if (!(read.start < end && start < read.end)) return false;
    failed.push_back(std::move(read));
    return true;
  });
  for (PendingRead& read : failed) read.callback({});
}

// Once known, the size may not change, since bytes of two different versions could otherwise be
// mixed in one buffer. False means that the provider has already failed and the caller must return
// at once.
bool HTTPDataProvider::learnTotalSize(std::uint64_t size) {
  if (totalSize_ == size) return true;
  if (totalSize_ != 0) {
    fail(fmt::format("The resource changed its size from {} to {} bytes.", totalSize_, size));
    return false;
  }
  if (size > maxBytes_) {
    fail(fmt::format("The resource of {} bytes exceeds the limit of {} bytes.", size, maxBytes_));
    return false;
  }
  totalSize_ = size;
  buffer_->setSize(size);
  if (prefetcher_) prefetcher_->setTotalSize(size);
  return true;
}

// The size reported with the answer is learned first, so that a changed resource is noticed before
// its bytes reach the buffer.
void HTTPDataProvider::onRangeFetched(fetch::FetchHandle handle, const InFlightRange& range) {
  std::shared_ptr<const types::Data> body = fetchService_->getFetchResult(handle);
  if (auto total = fetchService_->getFetchTotalSize(handle); total && !learnTotalSize(*total)) return;
  const std::uint64_t received = body ? body->size : 0;
  const std::uint64_t requested = range.end - range.start;
  if (received == 0 || received > requested) {
    return fail(fmt::format("The answer for bytes [{}, {}) held {} bytes.", range.start, range.end, received));
  }
  // For example, a request for [1000, 2000) answered with 300 bytes ends at 1300, which is then
  // taken as the resource's size.
  const std::uint64_t end = range.start + received;
  // Fewer bytes than asked for: the resource ends there.
  if (received < requested && !learnTotalSize(end)) return;
  if (end > maxBytes_) return fail(fmt::format("The resource exceeds the limit of {} bytes.", maxBytes_));
  buffer_->write(range.start, reinterpret_cast<const std::uint8_t*>(body->bytes.get()), received);
  serveReads();
}

void HTTPDataProvider::onRangeFailed(fetch::FetchHandle handle, const InFlightRange& range) {
  const std::int32_t status = fetchService_->getFetchStatusCode(handle);
  const std::string why = fetchService_->getFetchError(handle);
  if (status == 416) {
    // Nothing there: the resource ends before the range.
    if (auto total = fetchService_->getFetchTotalSize(handle); total && !learnTotalSize(*total)) return;
    // Bytes inside the resource's known size must be there: refusing them
    // is a failed answer like any other.
    if (totalSize_ > range.start) return retryOrFail(range, why);
    if (state_ == State::Prefetching) {
      // A walk that has reached offset 1000 and is refused the range starting at 1000 has found
      // the end, so 1000 becomes the size. Offset 0 is excluded, as it would say nothing about the
      // size.
      const std::uint64_t at = prefetcher_ ? prefetcher_->currentOffset() : 0;
      if (totalSize_ == 0 && at != 0 && at == range.start) {
        if (!learnTotalSize(at)) return;
      } else if (totalSize_ == 0) {
        // The refusal does not reveal the size here, so the walk is given up and the provider goes
        // on with plain range reads.
        prefetcher_.reset();
        state_ = State::RangeStreaming;
      }
      return failReads(range.start, range.end);
    }
    // Streaming without a known size, a refused range is a failure too: its
    // reader would ask for it again and again.
    if (totalSize_ == 0) return retryOrFail(range, why);
    return failReads(range.start, range.end);
  }
  if (isSuccessStatus(status) && status != 206) {
    // The server answers with the whole resource: ranges are no use. (A 206
    // that failed held other bytes than asked for: tried again below.)
    if (state_ == State::Prefetching) return startWholeDownload();
    return fail("The server does not serve byte ranges.");
  }
  retryOrFail(range, why);
}

// The range moves to retries_ with a due time and still counts as outstanding there. When the
// attempts are used up, a provider still prefetching tries the whole download, and one past that
// stage fails.
void HTTPDataProvider::retryOrFail(const InFlightRange& range, const std::string& why) {
  if (range.attempts < kMaxRetries) {
    retries_.push_back(RangeRetry{range.start, range.end, range.attempts + 1, clock_() + retryDelay(range.attempts)});
    return;
  }
  if (state_ == State::Prefetching) return startWholeDownload();
  fail(fmt::format("Failed to fetch range after max retries: {}", why));
}

HTTPDataProvider::RangeOutcome HTTPDataProvider::collectRange(fetch::FetchHandle handle, const InFlightRange& range) {
  switch (fetchService_->getFetchState(handle)) {
    case fetch::FetchState::Pending:
      return RangeOutcome::Pending;
    case fetch::FetchState::Succeeded:
      onRangeFetched(handle, range);
      return RangeOutcome::Done;
    case fetch::FetchState::Failed:
      onRangeFailed(handle, range);
      return RangeOutcome::Failed;
  }
  return RangeOutcome::Failed;
}

// Due entries are taken out first, because fetchRange may fail the provider and clear retries_ in
// the middle of the loop.
void HTTPDataProvider::issueDueRetries() {
  const std::int64_t now = clock_();
  std::vector<RangeRetry> due;
  std::erase_if(retries_, [&](const RangeRetry& retry) {
    if (retry.dueTime > now) return false;
    due.push_back(retry);
    return true;
  });
  for (const RangeRetry& retry : due) {
    if (!streaming()) return;
    fetchRange(retry.start, retry.end, retry.attempts);
  }
}

void HTTPDataProvider::updateRanges() {
  // Handles are copied because collecting one can add requests to inFlight_ or clear it. The
  // lookup below skips those that have gone meanwhile.
  std::vector<fetch::FetchHandle> handles;
  handles.reserve(inFlight_.size());
  for (const auto& entry : inFlight_) handles.push_back(entry.first);
  for (const fetch::FetchHandle handle : handles) {
    auto found = inFlight_.find(handle);
    if (found == inFlight_.end()) continue;
    // A copy, not a reference: fail() or startWholeDownload() may erase the entry while the range
    // is being handled.
    const InFlightRange range = found->second;
    if (collectRange(handle, range) == RangeOutcome::Pending) continue;
    // A failure may have released every range already.
    if (inFlight_.erase(handle) > 0) fetchService_->releaseFetch(handle);
    if (!streaming()) break;
  }
  if (!streaming()) return;
  issueDueRetries();
  // Only checked once the walk is over, so a provider still prefetching does not turn Complete
  // here.
  if (state_ == State::RangeStreaming && buffer_->sized && totalSize_ > 0 && buffer_->arrivedBytes() >= totalSize_) {
    state_ = State::Complete;
    retries_.clear();
    serveReads();
    // What is left reaches past the end, such as [900, 1200) of 1000 bytes, and would wait forever
    // without this.
    failReads(0, kNoEnd);
  }
}

void HTTPDataProvider::updatePrefetching() {
  if (!prefetcher_) {
    state_ = State::RangeStreaming;
    return updateRanges();
  }
  // The walk reads through the provider, which may fail meanwhile (and
  // let the walk go): the walk lives until its step is over.
  std::unique_ptr<IAVDataPrefetcher> walking = std::move(prefetcher_);
  const IAVDataPrefetcher::Step step = walking->step(*this);
  // The provider failed during the step; returning here destroys the walk instead of putting it
  // back.
  if (state_ != State::Prefetching) return;
  prefetcher_ = std::move(walking);
  switch (step) {
    case IAVDataPrefetcher::Step::Failed:
      // Waiting reads carry over to the download of the whole resource.
      return startWholeDownload();
    case IAVDataPrefetcher::Step::Waiting:
      // Collects the ranges that the walk asked for, so that its next step can find them in the
      // buffer.
      return updateRanges();
    case IAVDataPrefetcher::Step::Finished:
      // The walk's size is used only while none is known; a size learned from the server takes
      // precedence.
      if (auto total = prefetcher_->getTotalSize(); total && totalSize_ == 0 && !learnTotalSize(*total)) return;
      state_ = State::RangeStreaming;
      return updateRanges();
  }
}

// Does one non-blocking round of work for the current state. Read callbacks may run inside it.
void HTTPDataProvider::update() {
  switch (state_) {
    case State::WholeDownload:
      return updateWholeDownload();
    case State::RangeStreaming:
      return updateRanges();
    case State::Prefetching:
      return updatePrefetching();
    case State::Complete:
    case State::Failed:
      return;
  }
}

}  // namespace qor::compute
