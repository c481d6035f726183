// Downloads bytes off the engine thread: HTTP(S) GET, POST and HEAD requests
// and reads of local files named by "file" URIs. A fetch is started with
// fetchAsync, polled by handle (normally once per frame) and released when
// its result has been taken. Nothing calls back across threads.
#pragma once

#include <memory>
#include <string>

#include "engine/core/service.h"
#include "engine/resources/fetch_types.h"

namespace qor::logger {
class ILoggerService;
}  // namespace qor::logger

namespace qor::fetch {

class FetchAsyncServiceLinux;

class FetchAsyncService : public core::Service<FetchAsyncService> {
 public:
  explicit FetchAsyncService(logger::ILoggerService& logger, const FetchLimits& limits = {});
  ~FetchAsyncService() override;

  // Starts one fetch and returns its handle at once. Only the schemes "http",
  // "https" (both exactly so written) and "file" are fetched; any other
  // request fails at once. `credentialsMode` has no effect here.
  virtual FetchHandle fetchAsync(const FetchRequest& request, const std::string& credentialsMode = "same-origin");
  // Pending until the fetch has finished, then its final state until the
  // handle is released. An unknown or released handle ends the process.
  virtual FetchState getFetchState(FetchHandle handle);
  // The body of a succeeded fetch. Any other handle ends the process.
  virtual std::shared_ptr<const types::Data> getFetchResult(FetchHandle handle);
  // The status code of a finished fetch; -1 while pending or when none.
  virtual std::int32_t getFetchStatusCode(FetchHandle handle);
  // The resource's size named by a finished range fetch's Content-Range.
  virtual std::optional<std::uint64_t> getFetchTotalSize(FetchHandle handle);
  // Why a failed fetch failed, in words for people ("HTTP status 404", "the
  // connection was refused", "timed out: ..."); empty for any other handle.
  virtual std::string getFetchError(FetchHandle handle);
  // Forgets the handle and frees its body. A fetch still running is aborted.
  virtual void releaseFetch(FetchHandle handle);

  // Stops the threads and aborts every fetch; later fetches fail at once.
  void reset() override;

 protected:
  // For a stand-in that answers fetches itself (a fuzzer's scripted
  // server): no threads, no client; it overrides every operation above.
  FetchAsyncService();

 private:
  std::unique_ptr<FetchAsyncServiceLinux> platform;
};

}  // namespace qor::fetch
