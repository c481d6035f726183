// The loaders the resource registry drives. Every URI gets a URI-resolving
// loader: it runs the URI through the URI resolver service, then creates and
// forwards to one inner loader chosen by the resolved scheme: "buffer" reads
// a buffer of the buffer registry, "bundle", "file" and no scheme read a
// local file, "http" and "https" download through the fetch service.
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
}

namespace qor::resource {

class BackgroundFileRead;

// A new URI-resolving loader for `uri`. `async` tells whether the request
// came with a callback; the loader keeps it only. With `rangeReads` the
// reader reads by ranges, so an HTTP(S) MP4 file may be streamed.
std::unique_ptr<IResourceLoader> createResourceLoader(const std::string& uri, bool async, bool rangeReads = false);

class URIResolvingResourceLoader final : public IResourceLoader {
 public:
  // Shared with the resolver's completion callback, which may outlive the
  // loader.
  struct ResolveState {
    bool started = false;
    bool resolved = false;
    // 0, or 7 when the URI did not resolve or no loader serves its scheme.
    std::int32_t error = 0;
    std::optional<types::URI> resolvedUri;
    // Why the URI did not resolve.
    std::string failure;
    // Whether the host's resolver was asked.
    bool viaHost = false;
  };

  URIResolvingResourceLoader(std::string uri, bool async, bool rangeReads = false);

  Resource process(core::ServiceRegistry& services, ResourceLifetime lifetime) const override;
  // Does nothing, and is not passed on to the inner loader.
  void cancel() override {}
  bool answeredByHost() const override { return resolveState->viaHost && resolveState->resolved; }
  // Asks the URI resolver service for `uri`; the answer lands in
  // resolveState.
  void startResolve(core::ServiceRegistry& services) const;
  // The inner loader's answer; a bundle file the server does not have is
  // read from the engine's own bundle instead.
  Resource processInner(core::ServiceRegistry& services, ResourceLifetime lifetime) const;

  std::string uri;
  bool async = false;
  bool rangeReads = false;
  mutable std::unique_ptr<IResourceLoader> inner;
  std::shared_ptr<ResolveState> resolveState;
  // The engine's own copy of a bundle file that is downloaded from an http(s)
  // base path; read in its place when the server does not have the file.
  mutable std::optional<types::URI> bundledCopy;
};

// Serves the current snapshot of a buffer without copying it; the resource
// shares ownership of that snapshot, so later writes or the buffer's removal
// leave it intact.
class BufferResourceLoader final : public IResourceLoader {
 public:
  BufferResourceLoader(types::URI uri, std::uint32_t bufferId) : uri(std::move(uri)), bufferId(bufferId) {}

  Resource process(core::ServiceRegistry& services, ResourceLifetime lifetime) const override;
  void cancel() override {}

  types::URI uri;
  std::uint32_t bufferId = 0;
};

// Reads a local file whole, if the local file rules allow it
// (local_files.h): at once, or, from BackgroundFileRead::kMinimumSize on, on
// a thread of its own while the resource is pending. Where the file cannot
// be read, the `fallback` URI is read in its place when there is one (the
// engine's own copy of a default font the host's base path lacks). With
// `engineBundleOnly` a bundle URI is read from the engine's own bundle
// alone, not below the base path.
class FileResourceLoader final : public IResourceLoader {
 public:
  explicit FileResourceLoader(types::URI uri, std::optional<std::string> fallback = std::nullopt,
                              bool engineBundleOnly = false);
  ~FileResourceLoader() override;

  Resource process(core::ServiceRegistry& services, ResourceLifetime lifetime) const override;
  // Stops a read on a thread of its own; the next process fails.
  void cancel() override;

  types::URI uri;
  std::optional<std::string> fallback;
  bool engineBundleOnly = false;

 private:
  // The file, read or failed; or a large file's read started.
  Resource readFile(core::ServiceRegistry& services, ResourceLifetime lifetime) const;
  // A file that could not be read: the fallback's answer, or failed.
  Resource readFailed(core::ServiceRegistry& services, ResourceLifetime lifetime, const Error& error) const;

  mutable std::unique_ptr<BackgroundFileRead> reading;
  mutable bool cancelled = false;
  // The loader of the fallback, once it reads in this one's place.
  mutable std::unique_ptr<FileResourceLoader> replacement;
};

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
