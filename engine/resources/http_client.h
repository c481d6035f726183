// HTTP(S) transfers of one fetch service: one curl multi handle driven by
// one thread of its own, both made at the first request (an engine that
// never fetches over HTTP starts neither, nor loads libcurl). Only "http" and "https" are spoken, redirects
// included; TLS peers and host names are verified against the system's CA
// certificates; every transfer has connect, total and low-speed limits and a
// body size cap.
#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/resources/fetch_types.h"

namespace qor::fetch {

struct HttpTransfer;

class HttpClient {
 public:
  explicit HttpClient(const FetchLimits& limits);
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient();

  // False before the first request, and when the multi handle or the
  // thread could not be made for it; then every request fails at once.
  bool isRunning() const;

  // Builds the transfer on the calling thread and queues it. A request that
  // cannot be sent gives a ready future with the reason and status -1.
  std::future<FetchResult> start(FetchHandle handle, const FetchRequest& request);
  // Aborts the handle's transfer; its future reports a broken promise.
  void cancel(FetchHandle handle);
  // Aborts every transfer and ends the thread. Idempotent.
  void shutdown();

 private:
  // Makes the multi handle and the thread once, unless shut down; whether
  // they run.
  bool begin();
  void run();

  FetchLimits limits;
  // Guards the making of the multi handle and the thread against each
  // other and against shutdown.
  mutable std::mutex beginMutex;
  bool begun = false;
  void* multi = nullptr;  // CURLM
  bool running = false;
  std::mutex queueMutex;
  bool stopping = false;
  std::vector<std::unique_ptr<HttpTransfer>> incoming;
  std::vector<FetchHandle> cancelled;
  std::thread thread;
};

// A ready future holding a failure.
std::future<FetchResult> failedFetch(std::string error, std::int32_t statusCode);

}  // namespace qor::fetch
