// The Linux side of the fetch service: the handle tables, the HTTP client
// and the worker thread that reads local files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/resources/fetch_types.h"
#include "engine/resources/http_client.h"

namespace qor::logger {
class ILoggerService;
}  // namespace qor::logger

namespace qor::fetch {

// Can be moved but not copied, because of its promise, so a job has to be moved into and out of
// the queue.
struct FileJob {
  FetchHandle handle = -1;
  std::string path;
  std::promise<FetchResult> promise;
};

class FetchAsyncServiceLinux {
 public:
  FetchAsyncServiceLinux(logger::ILoggerService& logger, const FetchLimits& limits);
  FetchAsyncServiceLinux(const FetchAsyncServiceLinux&) = delete;
  FetchAsyncServiceLinux& operator=(const FetchAsyncServiceLinux&) = delete;
  ~FetchAsyncServiceLinux();

  FetchHandle fetchAsync(const FetchRequest& request);
  FetchState getFetchState(FetchHandle handle);
  std::shared_ptr<const types::Data> getFetchResult(FetchHandle handle);
  std::int32_t getFetchStatusCode(FetchHandle handle);
  std::optional<std::uint64_t> getFetchTotalSize(FetchHandle handle);
  std::string getFetchError(FetchHandle handle);
  void releaseFetch(FetchHandle handle);
  // Ends the worker and the HTTP client and drops every fetch. Idempotent.
  void shutdown();

 private:
  void workerLoop();
  // Const, so it cannot alter the handle tables: body, error text and status all travel back in
  // the returned FetchResult.
  FetchResult readFile(const std::string& path) const;

  FetchLimits limits;
  FetchHandle nextHandle = 0;
  logger::ILoggerService& logger;
  std::unordered_map<FetchHandle, FetchState> states;
  std::unordered_map<FetchHandle, std::shared_ptr<const types::Data>> results;
  std::unordered_map<FetchHandle, std::int32_t> statusCodes;
  std::unordered_map<FetchHandle, std::uint64_t> totalSizes;
  std::unordered_map<FetchHandle, std::string> errors;
  // A future gives up its result only once, so whatever is taken from it has to be kept in the
  // tables above for the getters to answer repeatedly.
  std::unordered_map<FetchHandle, std::future<FetchResult>> pending;
  std::mutex mutex;
  std::condition_variable workCondition;
  std::deque<FileJob> fileJobs;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> workerFinished{false};
  bool stopped = false;
  HttpClient http;
  // Declared last so that the mutex, the condition, the queue and the flags exist before a thread
  // can start here. It must be joined before this object is destroyed: destroying a std::thread
  // that is still joinable ends the process.
  std::thread worker;
};

}  // namespace qor::fetch
