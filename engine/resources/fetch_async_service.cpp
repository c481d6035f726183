/*
 * Runs fetches in the background and lets the caller poll them by handle. HTTP requests go to the
 * `http` member, while file URIs are queued for one worker thread; either way a future lands in
 * `pending`. getFetchState moves a finished future into the result maps, so status code, total
 * size and error text appear only after it has been polled. Results stay until releaseFetch or
 * shutdown. The mutex guards the maps and the file queue and is not held while a file is read.
 */
#include "engine/resources/fetch_async_service.h"

#include <sys/stat.h>

#include <chrono>

#include <fmt/format.h>

#include "engine/logger/logger_service.h"
#include "engine/resources/fetch_async_service_linux.h"
#include "engine/types/uri_path.h"
#include "engine/utils/abort.h"

namespace qor::fetch {

// ---- FetchAsyncServiceLinux ----

FetchAsyncServiceLinux::FetchAsyncServiceLinux(logger::ILoggerService& log, const FetchLimits& fetchLimits)
    : limits(fetchLimits), logger(log), http(fetchLimits) {
  try {
    // Without a thread, `worker` stays unjoinable: file fetches then fail with a message, HTTP
    // fetches still start, and shutdown skips the join.
    worker = std::thread([this] { workerLoop(); });
  } catch (const std::system_error& error) {
    workerFinished = true;
    logger.log(logger::LogLevel::Error, "Could not start the file fetch thread: {}", error.what());
  }
}

// A std::thread destroyed while joinable terminates the process, so the join in shutdown has to
// come first. If shutdown already ran, this call returns at once.
FetchAsyncServiceLinux::~FetchAsyncServiceLinux() { shutdown(); }

FetchHandle FetchAsyncServiceLinux::fetchAsync(const FetchRequest& request) {
  FetchHandle handle;
  bool down;
  {
    std::lock_guard lock(mutex);
    handle = nextHandle++;
    down = stopped;
  }
  const std::string_view scheme = request.uri.getScheme();
  std::future<FetchResult> future;
  if (!down && (scheme == "http" || scheme == "https")) {
    future = http.start(handle, request);
  } else if (!down && scheme == "file") {
    auto path = types::fileUriToLocalPath(request.uri);
    if (!path.hasValue()) {
      // Wrapped in a future, so the failure reaches the caller through getFetchState like that of
      // a fetch that ran.
      future = failedFetch(path.error().getMessageText(), -1);
    } else if (!worker.joinable()) {
      future = failedFetch("The file fetch thread is not running.", -1);
    } else {
      std::lock_guard lock(mutex);
      FileJob job;
      job.handle = handle;
      job.path = std::move(path).value();
      future = job.promise.get_future();
      // The worker may finish this job before its future is in `pending`. Nothing is lost, because
      // the future keeps the result and the caller has no handle to poll yet.
      fileJobs.push_back(std::move(job));
      workCondition.notify_all();
    }
  } else {
    std::lock_guard lock(mutex);
    // Recorded directly as finished, with no future. After shutdown this entry lets a newly issued
    // handle answer Failed instead of aborting as unknown.
    states[handle] = FetchState::Failed;
    errors[handle] = down ? "The fetch service has shut down." : fmt::format("no fetch reads \"{}\" URIs", scheme);
    return handle;
  }
  std::lock_guard lock(mutex);
  pending.insert_or_assign(handle, std::move(future));
  return handle;
}

// Polls without blocking. The first call that finds the future ready files its outcome in the
// maps; later calls answer from `states`. A handle that was never issued, was released, or was
// cleared by shutdown aborts the process.
FetchState FetchAsyncServiceLinux::getFetchState(FetchHandle handle) {
  std::lock_guard lock(mutex);
  if (auto it = pending.find(handle); it != pending.end()) {
    if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return FetchState::Pending;
    FetchResult result;
    try {
      // A future gives its value only once, hence the move into the maps and the erase from
      // `pending`. It throws future_error when the promise was destroyed without a value.
      result = it->second.get();
    } catch (const std::future_error&) {
      result = {nullptr, "The fetch was abandoned.", 0};
    }
    pending.erase(it);
    statusCodes[handle] = result.statusCode;
    if (result.totalSize) totalSizes[handle] = *result.totalSize;
    FetchState state;
    if (result.data) {
      results[handle] = std::move(result.data);
      state = FetchState::Succeeded;
    } else {
      logger.log(logger::LogLevel::Debug, "Async fetch failed with error: {}", result.error);
      errors[handle] = std::move(result.error);
      state = FetchState::Failed;
    }
    states[handle] = state;
    return state;
  }
  if (auto it = states.find(handle); it != states.end()) return it->second;
  utils::abortWithMessage("Unknown fetch handle: {}", handle);
}

std::shared_ptr<const types::Data> FetchAsyncServiceLinux::getFetchResult(FetchHandle handle) {
  // Called before the lock is taken, because getFetchState locks the same mutex. A failed fetch
  // aborts here just as a pending one does, so callers check the state first.
  if (getFetchState(handle) != FetchState::Succeeded) {
    utils::abortWithMessage("Can't return result for not yet finished fetch {}", handle);
  }
  std::lock_guard lock(mutex);
  auto it = results.find(handle);
  return it != results.end() ? it->second : nullptr;
}

std::int32_t FetchAsyncServiceLinux::getFetchStatusCode(FetchHandle handle) {
  std::lock_guard lock(mutex);
  // Answers -1 until getFetchState has collected the result, even if the transfer has already
  // ended.
  if (pending.contains(handle)) return -1;
  auto it = statusCodes.find(handle);
  return it != statusCodes.end() ? it->second : -1;
}

std::optional<std::uint64_t> FetchAsyncServiceLinux::getFetchTotalSize(FetchHandle handle) {
  std::lock_guard lock(mutex);
  auto it = totalSizes.find(handle);
  return it != totalSizes.end() ? std::optional(it->second) : std::nullopt;
}

std::string FetchAsyncServiceLinux::getFetchError(FetchHandle handle) {
  std::lock_guard lock(mutex);
  auto it = errors.find(handle);
  return it != errors.end() ? it->second : std::string();
}

// Forgets everything about the handle; an unknown one changes nothing. A file job still in the
// queue is dropped unread, while one the worker has already taken runs to its end and its result
// is discarded.
void FetchAsyncServiceLinux::releaseFetch(FetchHandle handle) {
  bool wasPending = false;
  {
    std::lock_guard lock(mutex);
    states.erase(handle);
    errors.erase(handle);
    results.erase(handle);
    statusCodes.erase(handle);
    totalSizes.erase(handle);
    if (auto it = pending.find(handle); it != pending.end()) {
      wasPending = it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
      pending.erase(it);  // drops a finished body with it
      std::erase_if(fileJobs, [&](const FileJob& job) { return job.handle == handle; });
    }
  }
  // Called after the mutex is released, and only if the fetch had not finished.
  if (wasPending) http.cancel(handle);
}

void FetchAsyncServiceLinux::shutdown() {
  {
    std::lock_guard lock(mutex);
    if (stopped) return;
    // Set under the mutex, so only one caller goes on to join the worker, and fetches that take
    // their handle later are refused.
    stopped = true;
  }
  if (worker.joinable()) {
    stopRequested = true;
    workCondition.notify_all();
    {
      std::unique_lock lock(mutex);
      workCondition.wait_for(lock, std::chrono::milliseconds(10), [this] { return workerFinished.load(); });
    }
    if (!workerFinished) {
      logger.log(logger::LogLevel::Warning,
                 std::string_view("FetchAsyncServiceLinux worker thread took unusually long to shut down"));
      // stopRequested is set without the mutex, so the first notification can fall between the
      // worker's check and its sleep. The mutex has been taken since then, so the worker is either
      // asleep and woken by this call or sees the flag itself.
      workCondition.notify_all();
    }
    // Waits for a file read in progress, however long it takes. The maps are cleared only
    // afterwards.
    worker.join();
  }
  http.shutdown();
  std::lock_guard lock(mutex);
  fileJobs.clear();
  pending.clear();
  results.clear();
  statusCodes.clear();
  totalSizes.clear();
  errors.clear();
  states.clear();
}

void FetchAsyncServiceLinux::workerLoop() {
  while (true) {
    FileJob job;
    {
      std::unique_lock lock(mutex);
      workCondition.wait(lock, [this] { return stopRequested.load() || !fileJobs.empty(); });
      // Stopping wins over queued work: remaining jobs are left unread for shutdown to clear.
      if (stopRequested) break;
      job = std::move(fileJobs.front());
      fileJobs.pop_front();
    }
    // Read without the lock, so polling and new fetches never wait for it.
    job.promise.set_value(readFile(job.path));
  }
  std::lock_guard lock(mutex);
  workerFinished = true;
  workCondition.notify_all();
}

FetchResult FetchAsyncServiceLinux::readFile(const std::string& path) const {
  // A limit of 1 MiB stays 1048576, while one of 8 GiB is cut to 4294967295.
  const std::uint64_t cap = std::min<std::uint64_t>(limits.maxFileBytes, 0xFFFFFFFFull);
  auto tooLarge = [&](std::uint64_t size) {
    return FetchResult{nullptr,
                       makeError(ErrorId::UTILS_FILE_TOO_LARGE, {{"path", path},
                                                                 {"size", static_cast<std::int64_t>(size)},
                                                                 {"max", static_cast<std::int64_t>(cap)}})
                           .getMessageText(),
                       0};
  };
  // stat does not open the file, so a FIFO or device cannot block here;
  // Data::fromFile turns anything but a regular file away without blocking.
  struct stat status {};
  // A failed stat is not reported here; the path goes on to Data::fromFile, whose error text is
  // used.
  if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uint64_t>(status.st_size) > cap) {
    return tooLarge(static_cast<std::uint64_t>(status.st_size));
  }
  auto data = types::Data::fromFile(path.c_str());
  if (!data.hasValue()) return {nullptr, data.error().getMessageText(), 0};
  if (data->size > cap) return tooLarge(data->size);  // grew after the check above
  // A file that was read reports 200, as an HTTP success would, and a failed read reports 0.
  return {std::make_shared<const types::Data>(std::move(data).value()), {}, 200};
}

// ---- FetchAsyncService ----

FetchAsyncService::FetchAsyncService(logger::ILoggerService& logger, const FetchLimits& limits)
    : platform(std::make_unique<FetchAsyncServiceLinux>(logger, limits)) {}

FetchAsyncService::FetchAsyncService() = default;

FetchAsyncService::~FetchAsyncService() = default;

FetchHandle FetchAsyncService::fetchAsync(const FetchRequest& request, const std::string& /*credentialsMode*/) {
  return platform->fetchAsync(request);
}

FetchState FetchAsyncService::getFetchState(FetchHandle handle) { return platform->getFetchState(handle); }

std::shared_ptr<const types::Data> FetchAsyncService::getFetchResult(FetchHandle handle) {
  return platform->getFetchResult(handle);
}

std::int32_t FetchAsyncService::getFetchStatusCode(FetchHandle handle) {
  return platform->getFetchStatusCode(handle);
}

std::optional<std::uint64_t> FetchAsyncService::getFetchTotalSize(FetchHandle handle) {
  return platform->getFetchTotalSize(handle);
}

std::string FetchAsyncService::getFetchError(FetchHandle handle) { return platform->getFetchError(handle); }

void FetchAsyncService::releaseFetch(FetchHandle handle) { platform->releaseFetch(handle); }

// Shuts the platform object down but keeps it, so a later fetchAsync still returns a handle, whose
// state is Failed.
void FetchAsyncService::reset() {
  if (platform) platform->shutdown();
}

}  // namespace qor::fetch
