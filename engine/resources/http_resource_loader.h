// The loader of an "http" or "https" URI, which downloads through the
// fetch service, or streams a large MP4 file by ranges.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/resources/fetch_types.h"
#include "engine/resources/resource.h"
#include "engine/types/uri.h"

namespace qor::fetch {
class FetchAsyncService;
}  // namespace qor::fetch

namespace qor::resource {

// Downloads a resource whole through the fetch service. Its handle is
// released once the download has been collected or has failed, and when the
// loader is cancelled or destroyed before that (aborting the transfer).
//
// A streaming loader (a video or audio file's) first asks for the resource's
// first 64 bytes. An MP4 file of 10 MiB or more (or of a size not told) is
// then read through an HTTP data provider by ranges, its metadata first: the
// resource is ready once the metadata is there, while the rest arrives on
// demand. Anything else is downloaded whole through the provider, also when
// the first answer does not serve the range (a 416, or a success other than
// the range). A try that fails before the resource is ready (an error status,
// a broken or cut-short answer, a time-out) is made again after 100, 200 and
// 400 ms, the resource pending meanwhile; the fourth failure fails the load.
class HTTPResourceLoader final : public IResourceLoader {
 public:
  enum class State : std::int32_t { Probing = 1, Streaming = 2, Downloading = 3, Stopped = 4, Waiting = 5 };
  // Nanoseconds of a monotonic clock.
  using Clock = std::int64_t (*)();

  static constexpr std::uint64_t kProbeBytes = 64;
  static constexpr std::uint64_t kMinStreamedBytes = 10ull << 20;
  // Tries of a streaming load: the first and three more.
  static constexpr std::int32_t kStreamingTries = 4;

  // Starts the GET of `uri` at once (the probe when `streaming`); a body
  // above `maxBodyBytes` fails.
  HTTPResourceLoader(types::URI uri, fetch::FetchAsyncService& fetchService, std::string credentialsMode,
                     std::optional<std::uint64_t> maxBodyBytes = std::nullopt, bool streaming = false,
                     Clock clock = nullptr);
  HTTPResourceLoader(const HTTPResourceLoader&) = delete;
  HTTPResourceLoader& operator=(const HTTPResourceLoader&) = delete;
  ~HTTPResourceLoader() override;

  Resource process(core::ServiceRegistry& services, ResourceLifetime lifetime) const override;
  // Aborts the download; the next process fails with FetchFailed.
  void cancel() override;
  // Whether the download failed because the server has no such file (it
  // answered 404 Not Found or 410 Gone).
  bool answeredNotFound() const { return notFound; }

  types::URI uri;
  fetch::FetchAsyncService* fetchService = nullptr;
  std::string credentialsMode;
  mutable State state = State::Downloading;
  mutable fetch::FetchHandle downloadHandle = -1;
  mutable types::MimeType mimeType = types::MimeType::Unknown;
  // The answer once the body has been collected.
  mutable std::optional<Resource> finished;
  std::uint64_t maxBytes = 0;
  // The provider of the streaming states; `streamed` when it reads by ranges.
  mutable std::shared_ptr<compute::IResourceDataProvider> provider;
  mutable bool streamed = false;
  mutable bool notFound = false;
  // Failed tries of a streaming load, and when the next one starts.
  mutable std::int32_t failedTries = 0;
  mutable std::int64_t retryAt = 0;
  // Why the load failed.
  mutable std::string failure;

 private:
  void startProbe() const;
  void releaseHandle() const;
  // Notes whether a failed download's status says the file is missing, and
  // keeps why it failed.
  void noteFailure() const;
  Resource downloaded(ResourceLifetime lifetime) const;
  Resource probed(ResourceLifetime lifetime) const;
  void startProvider() const;
  Resource streamedResource(ResourceLifetime lifetime) const;
  // A streaming try failed, saying `why`: pending until the next try, or
  // failed after the last.
  Resource tryFailed(ResourceLifetime lifetime, std::string why) const;

  Clock clock;
};

}  // namespace qor::resource
