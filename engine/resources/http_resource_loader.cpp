/*
 * Carries one HTTP load forward each time process is polled, as a small state machine. A plain
 * load stays in Downloading until its fetch ends; a streaming load goes from Probing to Streaming,
 * and a failed try leads through Waiting back to Probing until the tries run out. One fetch handle
 * is held at a time, and its status, error and body have to be read before releaseHandle gives it
 * up. Once an answer is stored in finished, process returns a copy of it and touches neither the
 * fetch nor the provider again.
 */
#include "engine/resources/http_resource_loader.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/resources/fetch_async_service.h"
#include "engine/resources/http_data_provider.h"
#include "engine/resources/loader_answers.h"
#include "engine/resources/mp4_metadata_prefetcher.h"
#include "engine/types/mime_detection.h"
#include "engine/utils/abort.h"

namespace qor::resource {

namespace {

using loader_answers::failedWith;
using loader_answers::pending;
using loader_answers::ready;

}  // namespace

// The fallback to steadyNow keeps clock non-null, so tryFailed and process call it without a
// check.
HTTPResourceLoader::HTTPResourceLoader(types::URI address, fetch::FetchAsyncService& service, std::string credentials,
                                       std::optional<std::uint64_t> maxBodyBytes, bool streaming, Clock now)
    : uri(std::move(address)),
      fetchService(&service),
      credentialsMode(std::move(credentials)),
      maxBytes(maxBodyBytes.value_or(fetch::FetchLimits{}.maxBodyBytes)),
      clock(now != nullptr ? now : &compute::HTTPDataProvider::steadyNow) {
  if (streaming) {
    startProbe();
    return;
  }
  fetch::FetchRequest request;
  request.uri = uri;
  request.method = fetch::FetchMethod::Get;
  request.maxBodyBytes = maxBytes;
  downloadHandle = fetchService->fetchAsync(request, credentialsMode);
}

HTTPResourceLoader::~HTTPResourceLoader() { releaseHandle(); }

// Overwrites downloadHandle without releasing it, so the old handle must be gone already;
// tryFailed sees to that before a new try.
void HTTPResourceLoader::startProbe() const {
  fetch::FetchRequest request;
  request.uri = uri;
  request.method = fetch::FetchMethod::Get;
  request.maxBodyBytes = maxBytes;
  request.range = fetch::FetchByteRange{0, kProbeBytes};
  state = State::Probing;
  downloadHandle = fetchService->fetchAsync(request, credentialsMode);
}

void HTTPResourceLoader::releaseHandle() const {
  if (fetchService != nullptr && downloadHandle >= 0) fetchService->releaseFetch(downloadHandle);
  downloadHandle = -1;
}

// Must run before releaseHandle, since both the status and the error text are looked up by the
// handle.
void HTTPResourceLoader::noteFailure() const {
  if (fetchService == nullptr || downloadHandle < 0) return;
  const std::int32_t status = fetchService->getFetchStatusCode(downloadHandle);
  notFound = status == 404 || status == 410;
  failure = fetchService->getFetchError(downloadHandle);
}

void HTTPResourceLoader::cancel() {
  releaseHandle();
  provider.reset();
  state = State::Stopped;
  if (failure.empty()) failure = "the load was cancelled";
}

namespace {

bool isMP4Start(compute::ByteSpan bytes) {
  if (bytes.size() < 12) return false;
  const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 32));
  return head.substr(4, 4) == "ftyp" || head.find("ftyp") != std::string_view::npos;
}

// A first answer that does not serve the range asked for (refused as not
// satisfiable, or answered some other way that succeeded) leaves the whole
// download to try; any other failure fails the try.
bool rangeNotServed(std::int32_t status) { return status == 416 || (status >= 200 && status < 300); }

}  // namespace

// After the probe: an MP4 file that is large or of unknown size is read by
// ranges with its metadata first; anything else is downloaded whole.
void HTTPResourceLoader::startProvider() const {
  // body shares ownership of the bytes, so the view in initial stays valid after releaseHandle; it
  // has to live until the provider is constructed. After a probe that failed it stays null, which
  // leaves no initial bytes, no total and no prefetcher, hence a whole download.
  std::shared_ptr<const types::Data> body;
  std::optional<std::uint64_t> total;
  if (fetchService->getFetchState(downloadHandle) == fetch::FetchState::Succeeded) {
    body = fetchService->getFetchResult(downloadHandle);
    total = fetchService->getFetchTotalSize(downloadHandle);
  }
  releaseHandle();
  compute::ByteSpan initial;
  if (body && body->size > 0) initial = compute::ByteSpan(reinterpret_cast<const std::uint8_t*>(body->bytes.get()), body->size);
  // Without a told size, an answer of a length other than 64 is taken as the entire resource: 20
  // bytes give a total of 20. Exactly 64 bytes may be just the beginning, so the size stays
  // unknown.
  if (!total && !initial.empty() && initial.size() != kProbeBytes) total = initial.size();
  std::unique_ptr<compute::IAVDataPrefetcher> prefetcher;
  if (isMP4Start(initial) && (!total || *total >= kMinStreamedBytes)) {
    prefetcher = std::make_unique<compute::MP4MetadataPrefetcher>();
    mimeType = types::MimeType::VideoMp4;
  }
  streamed = prefetcher != nullptr;
  provider = std::make_shared<compute::HTTPDataProvider>(*fetchService, uri.toString(), total.value_or(0), total.has_value(),
                                                         std::move(prefetcher), initial, credentialsMode, maxBytes);
  state = State::Streaming;
}

// Clears what the failed try decided, so that the next probe chooses afresh between ranges and a
// whole download. The first failure makes failedTries 1 and waits retryDelay(0), 100 ms; the
// second and third wait 200 and 400 ms; the fourth is no longer below kStreamingTries and stops
// the load.
Resource HTTPResourceLoader::tryFailed(ResourceLifetime lifetime, std::string why) const {
  releaseHandle();
  provider.reset();
  streamed = false;
  mimeType = types::MimeType::Unknown;
  failure = std::move(why);
  if (++failedTries < kStreamingTries) {
    state = State::Waiting;
    retryAt = clock() + compute::HTTPDataProvider::retryDelay(failedTries - 1);
    return pending(lifetime);
  }
  state = State::Stopped;
  return failedWith(lifetime, ResourceError::FetchFailed, failure);
}

Resource HTTPResourceLoader::streamedResource(ResourceLifetime lifetime) const {
  provider->update();
  // The cast holds because startProvider creates the provider as an HTTPDataProvider. tryFailed
  // resets the provider, so this reference must not be used after that call.
  const auto& http = static_cast<const compute::HTTPDataProvider&>(*provider);
  if (http.state() == compute::HTTPDataProvider::State::Failed) return tryFailed(lifetime, http.failure());
  Resource resource = pending(lifetime);
  resource.data = provider;
  if (streamed && http.state() != compute::HTTPDataProvider::State::Prefetching) {
    resource.state = ResourceState::Ready;
    resource.mimeType = mimeType;
    // Storing the answer ends the polling: later process calls no longer reach provider->update()
    // from this loader.
    finished = resource;
    return resource;
  }
  if (!provider->isComplete()) {
    // A percentage: 3 MiB arrived of 12 MiB gives 25. A size of 0 reports 0, which also avoids
    // dividing by zero.
    resource.completed = provider->getSize() > 0 ? std::int32_t(http.buffer().arrivedBytes() * 100 / provider->getSize()) : 0;
    resource.total = 100;
    return resource;
  }
  auto data = provider->getData();
  if (!data.hasValue()) return tryFailed(lifetime, data.error().getMessageText());
  if (mimeType == types::MimeType::Unknown) mimeType = utils::detectMimeType(uri, data.value());
  resource.state = ResourceState::Ready;
  resource.mimeType = mimeType;
  finished = resource;
  return resource;
}

Resource HTTPResourceLoader::downloaded(ResourceLifetime lifetime) const {
  switch (fetchService->getFetchState(downloadHandle)) {
    case fetch::FetchState::Pending:
      return pending(lifetime);
    case fetch::FetchState::Succeeded: {
      std::shared_ptr<const types::Data> body = fetchService->getFetchResult(downloadHandle);
      releaseHandle();
      if (!body) return failedWith(lifetime, ResourceError::FetchFailed, "the answer held no body");
      finished = ready(lifetime, uri, *body);
      mimeType = finished->mimeType;
      return *finished;
    }
    case fetch::FetchState::Failed:
      noteFailure();
      releaseHandle();
      state = State::Stopped;
      return failedWith(lifetime, ResourceError::FetchFailed, failure);
  }
  utils::abortWithMessage("Unknown enum value");
}

Resource HTTPResourceLoader::probed(ResourceLifetime lifetime) const {
  const fetch::FetchState probe = fetchService->getFetchState(downloadHandle);
  if (probe == fetch::FetchState::Pending) return pending(lifetime);
  if (probe == fetch::FetchState::Failed) {
    // The status is read while the handle is still held; a 416 or a 2xx falls through to
    // startProvider, whose whole download may still succeed.
    noteFailure();
    if (!rangeNotServed(fetchService->getFetchStatusCode(downloadHandle))) return tryFailed(lifetime, failure);
  }
  startProvider();
  return streamedResource(lifetime);
}

Resource HTTPResourceLoader::process(core::ServiceRegistry& /*services*/, ResourceLifetime lifetime) const {
  if (finished) {
    Resource resource = *finished;
    // The stored answer carries the lifetime of the call that finished it, so the current caller's
    // replaces it.
    resource.lifetime = lifetime;
    return resource;
  }
  switch (state) {
    case State::Streaming:
      return streamedResource(lifetime);
    case State::Waiting:
      if (clock() < retryAt) return pending(lifetime);
      startProbe();
      return probed(lifetime);
    case State::Probing:
      if (downloadHandle < 0) break;
      return probed(lifetime);
    case State::Downloading:
      if (downloadHandle < 0) break;
      return downloaded(lifetime);
    case State::Stopped:
      break;
  }
  return failedWith(lifetime, ResourceError::FetchFailed, failure);
}

}  // namespace qor::resource
