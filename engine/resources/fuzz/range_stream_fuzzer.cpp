// Drives the HTTP streaming data provider (with or without the MP4
// metadata prefetcher) over a scripted server whose answers to range
// requests the input chooses: honest, failed, refused (416), whole, short,
// long, late, with bytes from elsewhere or another size, while readers ask
// for ranges and prefetch them. Checks what must hold whatever the answers:
// every read is answered at most once, and once the stream has finished or
// failed every read has been answered and nothing more is asked for; one
// range is asked for a bounded number of times; honest answers place the
// file's own bytes; a stream that failed says why, and one that did not
// tells of no failure. Built only with clang and libFuzzer (scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/resources/fetch_async_service.h"
#include "engine/resources/http_data_provider.h"
#include "engine/resources/mp4_metadata_prefetcher.h"

namespace {

using namespace qor;
using compute::ByteSpan;
using compute::HTTPDataProvider;

// The input, read front to back; zeros once it runs out.
class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t u16() { return std::uint32_t(byte()) << 8 | byte(); }
  const std::uint8_t* rest(std::size_t& size) const {
    size = size_ - std::min(at_, size_);
    return data_ + std::min(at_, size_);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Answer {
  std::uint8_t kind = 0;
  std::uint8_t a = 0, b = 0, c = 0;
};

enum Kind : std::uint8_t {
  kHonest,
  kNetworkFailure,
  kServerError,
  kRefused,
  kWhole,
  kShort,
  kLong,
  kLate,
  kShifted,
  kOtherSize,
  kEmpty,
  kKinds,
};

// The file the server holds: the input's bytes first, then a pattern, laid
// out as an MP4 (file type, media data, movie at the end) when asked to.
std::vector<std::uint8_t> servedFile(std::uint64_t size, bool mp4, const std::uint8_t* prefix, std::size_t prefixSize) {
  std::vector<std::uint8_t> file(size);
  // A pattern of 251 bytes (a prime, so that no window of a power of two
  // repeats another), copied block by block.
  static const std::vector<std::uint8_t> pattern = [] {
    std::vector<std::uint8_t> bytes(251 * 256);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t((i * 7 + i / 251) % 251);
    return bytes;
  }();
  for (std::uint64_t at = 0; at < size; at += pattern.size()) {
    std::memcpy(file.data() + at, pattern.data(), std::size_t(std::min<std::uint64_t>(pattern.size(), size - at)));
  }
  std::memcpy(file.data(), prefix, std::min<std::size_t>(prefixSize, size));
  const auto put = [&](std::uint64_t at, std::uint32_t boxSize, const char* type) {
    if (at + 8 > size) return;
    for (int k = 0; k < 4; ++k) file[at + k] = std::uint8_t(boxSize >> (24 - 8 * k));
    std::memcpy(&file[at + 4], type, 4);
  };
  if (mp4 && size >= 64) {
    const std::uint64_t movie = std::min<std::uint64_t>(size / 8, 4096);
    put(0, 24, "ftyp");
    put(24, std::uint32_t(size - 24 - movie), "mdat");
    put(size - movie, std::uint32_t(movie), "moov");
  }
  return file;
}

// A server that answers every fetch as the script says, decided when the
// fetch starts and chosen by the range and how often it was asked for.
class ScriptedFetches final : public fetch::FetchAsyncService {
 public:
  ScriptedFetches(const std::vector<std::uint8_t>& file, std::vector<Answer> answers)
      : file_(file), answers_(std::move(answers)) {}

  fetch::FetchHandle fetchAsync(const fetch::FetchRequest& request, const std::string&) override {
    const fetch::FetchHandle handle = next_++;
    Fetch fetch;
    const std::uint64_t size = file_.size();
    if (!request.range) {
      fetch.status = 200;
      fetch.body = slice(0, size);
      fetches_.emplace(handle, std::move(fetch));
      return handle;
    }
    const std::uint64_t begin = request.range->begin, end = request.range->end;
    if (end <= begin) std::abort();  // never asked for an empty range
    const std::uint32_t asked = times_[{begin, end}]++;
    ++rangeRequests;
    maxAskedForOneRange = std::max(maxAskedForOneRange, asked + 1);
    const Answer answer = answers_.empty() ? Answer{} : answers_[(begin / 4096 + end / 4096 + asked) % answers_.size()];
    const std::uint64_t last = std::min(end, size);
    fetch.total = size;
    switch (answer.kind % kKinds) {
      case kNetworkFailure:
        fetch.state = fetch::FetchState::Failed;
        fetch.status = 0;
        break;
      case kServerError:
        fetch.state = fetch::FetchState::Failed;
        fetch.status = 500;
        break;
      case kRefused:
        fetch.state = fetch::FetchState::Failed;
        fetch.status = 416;
        break;
      case kWhole:
        fetch.state = fetch::FetchState::Failed;
        fetch.status = 200;
        break;
      case kShort:
        fetch.body = slice(begin, begin + (last > begin ? (last - begin) * answer.a / 256 : 0));
        break;
      case kLong:
        fetch.body = slice(begin, std::min(size, last + 1 + answer.a * 97));
        break;
      case kLate:
        fetch.polls = answer.a % 16;
        fetch.body = slice(begin, last);
        break;
      case kShifted:
        dishonest = true;
        fetch.body = slice(std::min(size, begin + 1 + answer.a), std::min(size, last + 1 + answer.a));
        break;
      case kOtherSize:
        fetch.total = size + 1 + answer.a * 1000ull - (answer.b & 1 ? std::min<std::uint64_t>(size, 500) : 0);
        fetch.body = slice(begin, last);
        break;
      case kEmpty:
        fetch.body = slice(begin, begin);
        break;
      default:
        if (begin >= size) {
          fetch.state = fetch::FetchState::Failed;
          fetch.status = 416;
        } else {
          fetch.body = slice(begin, last);
        }
        break;
    }
    fetches_.emplace(handle, std::move(fetch));
    return handle;
  }

  fetch::FetchState getFetchState(fetch::FetchHandle handle) override {
    Fetch& fetch = find(handle);
    if (fetch.polls > 0) {
      --fetch.polls;
      return fetch::FetchState::Pending;
    }
    return fetch.state;
  }
  std::shared_ptr<const types::Data> getFetchResult(fetch::FetchHandle handle) override {
    Fetch& fetch = find(handle);
    if (fetch.polls > 0 || fetch.state != fetch::FetchState::Succeeded) std::abort();
    return fetch.body;
  }
  std::int32_t getFetchStatusCode(fetch::FetchHandle handle) override {
    Fetch& fetch = find(handle);
    return fetch.polls > 0 ? -1 : fetch.status;
  }
  std::optional<std::uint64_t> getFetchTotalSize(fetch::FetchHandle handle) override {
    Fetch& fetch = find(handle);
    return fetch.polls > 0 ? std::nullopt : fetch.total;
  }
  std::string getFetchError(fetch::FetchHandle handle) override {
    Fetch& fetch = find(handle);
    return fetch.polls > 0 || fetch.state != fetch::FetchState::Failed ? std::string() : "a scripted failure";
  }
  void releaseFetch(fetch::FetchHandle handle) override {
    if (fetches_.erase(handle) == 0) std::abort();  // unknown, or released twice
  }
  std::size_t open() const { return fetches_.size(); }

  std::uint32_t rangeRequests = 0;
  std::uint32_t maxAskedForOneRange = 0;
  bool dishonest = false;

 private:
  struct Fetch {
    fetch::FetchState state = fetch::FetchState::Succeeded;
    std::int32_t status = 206;
    std::shared_ptr<const types::Data> body;
    std::optional<std::uint64_t> total;
    std::uint32_t polls = 0;
  };
  Fetch& find(fetch::FetchHandle handle) {
    auto it = fetches_.find(handle);
    if (it == fetches_.end()) std::abort();  // a handle the provider should not hold
    return it->second;
  }
  std::shared_ptr<const types::Data> slice(std::uint64_t begin, std::uint64_t end) const {
    end = std::max(begin, std::min<std::uint64_t>(end, file_.size()));
    auto bytes = std::make_unique<std::byte[]>(std::size_t(end - begin));
    if (end > begin) std::memcpy(bytes.get(), file_.data() + begin, std::size_t(end - begin));
    return std::make_shared<const types::Data>(std::move(bytes), std::uint32_t(end - begin));
  }

  const std::vector<std::uint8_t>& file_;
  std::vector<Answer> answers_;
  fetch::FetchHandle next_ = 0;
  std::unordered_map<fetch::FetchHandle, Fetch> fetches_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t> times_;
};

std::int64_t fakeNow = 0;

struct Read {
  std::uint8_t step = 0;
  bool prefetchOnly = false;
  std::uint64_t start = 0, end = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Script script(data, size);
  const std::uint8_t flags = script.byte();
  const std::uint8_t scale = script.byte();
  const std::uint64_t fileSize = (std::uint64_t(64) << (scale % 18)) + script.u16();
  std::vector<Answer> answers(script.byte() % 48);
  for (Answer& answer : answers) answer = {script.byte(), script.byte(), script.byte(), script.byte()};
  std::vector<Read> reads(script.byte() % 16);
  for (Read& read : reads) {
    read.step = script.byte();
    read.prefetchOnly = (read.step & 1) != 0;
    read.start = fileSize * script.u16() / 65536;
    const std::uint64_t length = script.u16();
    read.end = read.start + (length == 0 ? 0 : 1 + length * (fileSize / 4096 + 1));
  }
  std::size_t prefixSize = 0;
  const std::uint8_t* prefix = script.rest(prefixSize);
  const std::vector<std::uint8_t> file = servedFile(fileSize, (flags & 1) != 0, prefix, prefixSize);
  ScriptedFetches server(file, answers);

  const bool totalKnown = (flags & 2) != 0;
  const ByteSpan initial = (flags & 4) != 0 ? ByteSpan(file.data(), std::min<std::size_t>(file.size(), 64)) : ByteSpan();
  std::unique_ptr<compute::IAVDataPrefetcher> prefetcher;
  if ((flags & 8) != 0) prefetcher = std::make_unique<compute::MP4MetadataPrefetcher>();
  const std::uint64_t cap = (flags & 16) != 0 ? fileSize / 2 + 1 : std::uint64_t(1) << 30;
  fakeNow = 0;
  auto provider = std::make_unique<HTTPDataProvider>(server, "http://127.0.0.1:9/file.mp4", fileSize, totalKnown,
                                                     std::move(prefetcher), initial, "same-origin", cap,
                                                     [] { return fakeNow; });

  std::vector<int> answered(reads.size(), 0);
  std::vector<bool> issued(reads.size(), false);
  bool finished = false;
  std::uint32_t requestsAtFinish = 0;
  for (int step = 0; step < 400; ++step) {
    for (std::size_t i = 0; i < reads.size(); ++i) {
      if (issued[i] || int(reads[i].step % 64) != step) continue;
      issued[i] = true;
      if (reads[i].prefetchOnly) {
        provider->prefetch(reads[i].start, reads[i].end);
        answered[i] = 1;
        continue;
      }
      provider->readAsync(reads[i].start, reads[i].end, [&, i, read = reads[i]](ByteSpan bytes) {
        if (++answered[i] > 1) std::abort();  // answered twice
        if (bytes.empty()) return;
        if (bytes.size() > read.end - read.start) std::abort();
        // An honest server's bytes are placed where they belong.
        if (!server.dishonest && std::memcmp(bytes.data(), file.data() + read.start, bytes.size()) != 0) std::abort();
      });
    }
    provider->update();
    fakeNow += 100'000'000;
    if (provider->hasFailed() == provider->failure().empty()) std::abort();
    const bool done = provider->isComplete() || provider->hasFailed();
    if (done && !finished) {
      finished = true;
      requestsAtFinish = server.rangeRequests;
    }
    if (finished && step >= 64) break;
  }
  if (finished) {
    // Nothing is asked for once the stream has ended, and every read that
    // was made has its answer.
    if (server.rangeRequests != requestsAtFinish) std::abort();
    for (std::size_t i = 0; i < reads.size(); ++i) {
      if (issued[i] && answered[i] != 1) std::abort();
    }
  }
  // The first request and its three retries, also while prefetching and
  // then once more streaming.
  if (server.maxAskedForOneRange > 8) std::abort();
  if (provider->isComplete()) {
    auto whole = provider->getData();
    if (whole.hasValue() && !server.dishonest && whole.value().size == file.size() &&
        std::memcmp(whole.value().bytes.get(), file.data(), file.size()) != 0) {
      std::abort();
    }
  }
  provider.reset();
  if (server.open() != 0) std::abort();  // every request is released with the provider
  return 0;
}
