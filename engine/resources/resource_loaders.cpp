#include "engine/resources/resource_loaders.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/logger/logger_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/platform/platform_service.h"
#include "engine/resources/background_file_read.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/buffer_uri.h"
#include "engine/resources/fetch_async_service.h"
#include "engine/resources/http_data_provider.h"
#include "engine/resources/local_files.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/mp4_metadata_prefetcher.h"
#include "engine/resources/uri_resolver_service.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_uri.h"
#include "engine/types/mime_detection.h"
#include "engine/types/uri_encoding.h"
#include "engine/types/uri_path.h"
#include "engine/utils/abort.h"
#include "engine/utils/string_utils.h"

namespace qor::resource {

namespace {

Resource pending(ResourceLifetime lifetime) {
  Resource resource;
  resource.lifetime = lifetime;
  return resource;
}

Resource failed(ResourceLifetime lifetime, ResourceError error) {
  Resource resource;
  resource.state = ResourceState::Failed;
  resource.error = error;
  resource.lifetime = lifetime;
  return resource;
}

Resource failedWith(ResourceLifetime lifetime, ResourceError error, std::string why) {
  Resource resource = failed(lifetime, error);
  resource.failure = std::move(why);
  return resource;
}

// Why a local file could not be read: the reason its error gives ("No such
// file or directory"), else the error's text.
std::string readFailure(const Error& error) {
  if (!error.entries().empty()) {
    const auto& params = error.entries().front().info.params;
    if (auto found = params.find("reason"); found != params.end()) {
      if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
    }
  }
  return error.getMessageText();
}

Resource ready(ResourceLifetime lifetime, const types::URI& uri, const types::Data& data) {
  Resource resource;
  resource.state = ResourceState::Ready;
  resource.lifetime = lifetime;
  resource.mimeType = utils::detectMimeType(uri, data);
  resource.data = std::make_shared<compute::MemoryDataProvider>(data);
  return resource;
}

const settings::QORSettings& settingsOf(core::ServiceRegistry& services) {
  return settings::getSettings(services.get<entities::MainEntitiesService>().registry);
}

// Why a URI text was refused for its length.
std::string tooLongFailure(std::string_view what, std::size_t maxLength) {
  return fmt::format("{} is longer than \"web/maxUriLength\" ({} bytes)", what, maxLength);
}

bool isWebAddress(std::string_view text) {
  return text.size() > 5 && (text.starts_with("http:/") || text.starts_with("https:/"));
}

}  // namespace

std::unique_ptr<IResourceLoader> createResourceLoader(const std::string& uri, bool async, bool rangeReads) {
  return std::make_unique<URIResolvingResourceLoader>(uri, async, rangeReads);
}

// ---- URIResolvingResourceLoader ----

URIResolvingResourceLoader::URIResolvingResourceLoader(std::string text, bool isAsync, bool byRanges)
    : uri(std::move(text)), async(isAsync), rangeReads(byRanges), resolveState(std::make_shared<ResolveState>()) {}

void URIResolvingResourceLoader::startResolve(core::ServiceRegistry& services) const {
  std::shared_ptr<ResolveState> state = resolveState;
  state->started = true;
  const std::size_t maxLength = settings::uriLengthLimit(settingsOf(services));
  if (uri.size() > maxLength) {
    // Refused before the resolver or the parser copies it.
    state->error = 7;
    state->failure = tooLongFailure("the URI", maxLength);
    state->resolved = true;
    return;
  }
  auto parsed = types::URI::fromString(uri, maxLength);
  if (parsed.hasValue() && parsed->getScheme() == "buffer") {
    // Buffers need no resolution.
    state->resolvedUri = std::move(parsed).value();
    state->resolved = true;
    return;
  }
  auto& resolver = services.get<uriresolver::URIResolverService>();
  state->viaHost = resolver.hostResolves();
  resolver.resolve(services.get<logger::ILoggerService>(), settingsOf(services), uri,
                   [state, maxLength](QORResult<std::string> result) {
                     if (result.hasValue() && result->size() > maxLength) {
                       state->error = 7;
                       state->failure = tooLongFailure("the URI resolver's answer", maxLength);
                     } else if (result.hasValue()) {
                       auto resolved = types::URI::fromString(*result, maxLength);
                       if (resolved.hasValue()) {
                         state->resolvedUri = std::move(resolved).value();
                       } else {
                         state->error = 7;
                         state->failure = "the URI resolver's answer is no URI: " + resolved.error().getMessageText();
                       }
                     } else {
                       state->error = 7;
                       state->failure = "the URI resolver failed: " + result.error().getMessageText();
                     }
                     state->resolved = true;
                   });
}

Resource URIResolvingResourceLoader::process(core::ServiceRegistry& services, ResourceLifetime lifetime) const {
  if (!resolveState->started) startResolve(services);
  if (!resolveState->resolved) return pending(lifetime);
  if (resolveState->error != 0 || !resolveState->resolvedUri) {
    return failedWith(lifetime, ResourceError::Unresolved, resolveState->failure);
  }
  if (inner) return processInner(services, lifetime);

  types::URI target = *resolveState->resolvedUri;
  const settings::QORSettings& settings = settingsOf(services);
  if (isWebAddress(settings.basePath) && target.getScheme() == "bundle") {
    auto address = types::uriToLocalPath(target.toString(), settings.basePath);
    if (address.hasValue()) {
      auto web = types::URI::fromString(*address);
      if (web.hasValue() && (web->getScheme() == "http" || web->getScheme() == "https")) {
        bundledCopy = std::move(target);
        target = std::move(web).value();
      }
    }
  } else if (const auto copy = settings::getBundledCopyOfBaseFile(settings, uri);
             copy && (target.getScheme() == "http" || target.getScheme() == "https")) {
    // The emoji and fallback fonts named below an http(s) base path.
    if (auto parsed = types::URI::fromString(*copy); parsed.hasValue()) bundledCopy = std::move(parsed).value();
  }

  const std::string_view scheme = target.getScheme();
  if (scheme == "buffer") {
    const std::optional<std::uint32_t> id = parseBufferUri(target.toString());
    // A buffer URI without a usable id names no buffer.
    if (!id) return failedWith(lifetime, ResourceError::Unknown, "no buffer id follows \"buffer://\"");
    inner = std::make_unique<BufferResourceLoader>(std::move(target), *id);
  } else if (scheme == "bundle" || scheme == "file" || scheme.empty()) {
    inner = std::make_unique<FileResourceLoader>(std::move(target), settings::getBundledEmojiFontFallback(settings, uri));
  } else if (scheme == "http" || scheme == "https") {
    inner = std::make_unique<HTTPResourceLoader>(std::move(target), services.get<fetch::FetchAsyncService>(),
                                                 settings.web.fetchCredentials, settings::responseBodyLimit(settings),
                                                 rangeReads);
  } else {
    resolveState->error = 7;
    resolveState->failure = fmt::format("no loader reads \"{}\" URIs", scheme);
    return failedWith(lifetime, ResourceError::Unresolved, resolveState->failure);
  }
  return processInner(services, lifetime);
}

Resource URIResolvingResourceLoader::processInner(core::ServiceRegistry& services, ResourceLifetime lifetime) const {
  Resource resource = inner->process(services, lifetime);
  if (resource.state != ResourceState::Failed || !bundledCopy) return resource;
  const auto* web = dynamic_cast<const HTTPResourceLoader*>(inner.get());
  if (web == nullptr || !web->answeredNotFound()) return resource;
  // The server lacks the bundle file: the engine's own bundle has it.
  if (auto* log = services.getService<logger::ILoggerService>()) {
    log->log(logger::LogLevel::Debug, "{} is not on the server; reading {} from the engine's bundle",
             web->uri.toString(), bundledCopy->toString());
  }
  inner = std::make_unique<FileResourceLoader>(std::move(*bundledCopy), std::nullopt, true);
  bundledCopy.reset();
  return inner->process(services, lifetime);
}

// ---- BufferResourceLoader ----

Resource BufferResourceLoader::process(core::ServiceRegistry& services, ResourceLifetime lifetime) const {
  std::shared_ptr<const BufferBytes> snapshot = services.get<BufferRegistry>().findBuffer(bufferId);
  if (!snapshot) return failedWith(lifetime, ResourceError::Unknown, fmt::format("there is no buffer {}", bufferId));
  if (snapshot->empty()) return pending(lifetime);
  if (snapshot->size() > 0xFFFFFFFFull) {
    return failedWith(lifetime, ResourceError::Unknown, fmt::format("buffer {} holds 4 GiB or more", bufferId));
  }
  // The data shares ownership of the snapshot: rewriting or removing the
  // buffer publishes a new snapshot and leaves these bytes alone.
  types::Data data;
  auto* first = reinterpret_cast<std::byte*>(const_cast<std::uint8_t*>(snapshot->data()));
  data.bytes = std::shared_ptr<std::byte[]>(std::const_pointer_cast<BufferBytes>(snapshot), first);
  data.size = static_cast<std::uint32_t>(snapshot->size());
  return ready(lifetime, uri, data);
}

// ---- FileResourceLoader ----

FileResourceLoader::FileResourceLoader(types::URI address, std::optional<std::string> fallbackUri, bool bundleOnly)
    : uri(std::move(address)), fallback(std::move(fallbackUri)), engineBundleOnly(bundleOnly) {}

FileResourceLoader::~FileResourceLoader() = default;

void FileResourceLoader::cancel() {
  if (!reading) return;
  reading.reset();
  cancelled = true;
}

Resource FileResourceLoader::process(core::ServiceRegistry& services, ResourceLifetime lifetime) const {
  if (replacement) return replacement->process(services, lifetime);
  if (cancelled) return failedWith(lifetime, ResourceError::FetchFailed, "the read was cancelled");
  if (!reading) return readFile(services, lifetime);
  auto outcome = reading->poll();
  if (!outcome) return pending(lifetime);
  reading.reset();
  if (!outcome->hasValue()) return readFailed(services, lifetime, outcome->error());
  return ready(lifetime, uri, outcome->value());
}

Resource FileResourceLoader::readFile(core::ServiceRegistry& services, ResourceLifetime lifetime) const {
  const settings::QORSettings& settings = settingsOf(services);
  const std::string text = uri.toString();
  Result<std::string> path = std::string();
  std::vector<std::string> allowed = allowedLocalFolders(settings);
  auto* platform = services.getService<platform::IPlatformService>();
  // A bundle URI names a file below the host's base path; files the host's
  // bundle does not have (and every bundle file when there is no base path)
  // come from the engine's own bundle.
  std::vector<std::string> bases{settings.basePath};
  if (platform != nullptr && text.starts_with("bundle://")) {
    const std::string own = platform->getBundleDirectory();
    if (!own.empty()) {
      if (engineBundleOnly || settings.basePath.find_first_not_of(" \t\r\n") == std::string::npos) bases.clear();
      // As the URI of its folder: a folder named with "ü", "#" or "[" is
      // then read from where it is.
      bases.push_back(types::fileUriOfPath(own));
      // By its real path, as the files are compared: a host may link the
      // bundle beside its executable.
      if (std::string real = realLocalFolder(own); !real.empty()) allowed.push_back(std::move(real));
    }
  }
  Result<types::Data> data = makeError(ErrorId::UTILS_FILE_OPEN_FAILED, {{"path", text}, {"reason", "no base to read it from"}});
  for (const std::string& basePath : bases) {
    if (platform != nullptr) {
      path = platform->getLocalPath(text, basePath);
    } else {
      path = types::uriToLocalPath(text, basePath);
    }
    if (!path.hasValue()) return failedWith(lifetime, ResourceError::FetchFailed, readFailure(path.error()));
    std::string localPath = std::move(path).value();
    // "file" and "bundle" URIs come back decoded; a plain path only had its
    // spaces encoded when it was parsed.
    if (!text.starts_with("file://") && !text.starts_with("bundle://")) {
      localPath = utils::replaceAll(localPath, "%20", " ");
    }
    auto found = findLocalResourceFile(localPath, allowed);
    if (found.hasValue() && found->size >= BackgroundFileRead::kMinimumSize) {
      try {
        reading = std::make_unique<BackgroundFileRead>(*found);
        return pending(lifetime);
      } catch (const std::system_error&) {
        // No thread to be had: read at once.
      }
    }
    data = found.hasValue() ? readLocalResourceFile(*found) : Result<types::Data>(found.error());
    if (data.hasValue()) break;
  }
  if (!data.hasValue()) return readFailed(services, lifetime, data.error());
  return ready(lifetime, uri, *data);
}

Resource FileResourceLoader::readFailed(core::ServiceRegistry& services, ResourceLifetime lifetime,
                                        const Error& error) const {
  if (auto* log = services.getService<logger::ILoggerService>()) {
    log->log(logger::LogLevel::Debug, "Reading {} failed: {}", uri.toString(), error.getMessage());
  }
  if (fallback) {
    if (auto other = types::URI::fromString(*fallback); other.hasValue()) {
      replacement = std::make_unique<FileResourceLoader>(std::move(other).value());
      return replacement->process(services, lifetime);
    }
  }
  return failedWith(lifetime, ResourceError::FetchFailed, readFailure(error));
}

// ---- HTTPResourceLoader ----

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
  std::shared_ptr<const types::Data> body;
  std::optional<std::uint64_t> total;
  if (fetchService->getFetchState(downloadHandle) == fetch::FetchState::Succeeded) {
    body = fetchService->getFetchResult(downloadHandle);
    total = fetchService->getFetchTotalSize(downloadHandle);
  }
  releaseHandle();
  compute::ByteSpan initial;
  if (body && body->size > 0) initial = compute::ByteSpan(reinterpret_cast<const std::uint8_t*>(body->bytes.get()), body->size);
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
  const auto& http = static_cast<const compute::HTTPDataProvider&>(*provider);
  if (http.state() == compute::HTTPDataProvider::State::Failed) return tryFailed(lifetime, http.failure());
  Resource resource = pending(lifetime);
  resource.data = provider;
  if (streamed && http.state() != compute::HTTPDataProvider::State::Prefetching) {
    resource.state = ResourceState::Ready;
    resource.mimeType = mimeType;
    finished = resource;
    return resource;
  }
  if (!provider->isComplete()) {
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
    noteFailure();
    if (!rangeNotServed(fetchService->getFetchStatusCode(downloadHandle))) return tryFailed(lifetime, failure);
  }
  startProvider();
  return streamedResource(lifetime);
}

Resource HTTPResourceLoader::process(core::ServiceRegistry& /*services*/, ResourceLifetime lifetime) const {
  if (finished) {
    Resource resource = *finished;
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
