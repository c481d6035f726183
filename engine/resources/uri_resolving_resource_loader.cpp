/*
 * Carries one URI text from resolution to a loaded resource over repeated calls of process. The
 * first call starts the resolution, whose answer lands in a state shared with the callback; until
 * it is there, process answers pending. The resolved scheme then picks an inner loader, which is
 * kept and serves the later calls. A failed resolution stays in the shared state, so later calls
 * repeat its answer without asking again. A bundled copy may be held beside a download and takes
 * its place when the server does not have the file.
 */
#include "engine/resources/uri_resolving_resource_loader.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/logger/logger_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/buffer_resource_loader.h"
#include "engine/resources/buffer_uri.h"
#include "engine/resources/fetch_async_service.h"
#include "engine/resources/file_resource_loader.h"
#include "engine/resources/http_resource_loader.h"
#include "engine/resources/loader_answers.h"
#include "engine/resources/uri_resolver_service.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_uri.h"
#include "engine/types/uri_path.h"

namespace qor::resource {

namespace {

using loader_answers::failedWith;
using loader_answers::pending;
using loader_answers::settingsOf;

// Why a URI text was refused for its length.
std::string tooLongFailure(std::string_view what, std::size_t maxLength) {
  return fmt::format("{} is longer than \"web/maxUriLength\" ({} bytes)", what, maxLength);
}

bool isWebAddress(std::string_view text) {
  return text.size() > 5 && (text.starts_with("http:/") || text.starts_with("https:/"));
}

}  // namespace


// Only stores the request. The resolution needs the service registry, so it waits for the first
// call of process.
URIResolvingResourceLoader::URIResolvingResourceLoader(std::string text, bool isAsync, bool byRanges)
    : uri(std::move(text)), async(isAsync), rangeReads(byRanges), resolveState(std::make_shared<ResolveState>()) {}

void URIResolvingResourceLoader::startResolve(core::ServiceRegistry& services) const {
  // The callback captures this pointer and not the loader, so a late answer still has a state to
  // write to.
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
  // A text that does not parse is not refused here, since a host resolver may give it a meaning.
  // Without a host, defaultResolve hands it back unchanged and the callback below reports the
  // parse error.
  auto parsed = types::URI::fromString(uri, maxLength);
  if (parsed.hasValue() && parsed->getScheme() == "buffer") {
    // Buffers need no resolution.
    state->resolvedUri = std::move(parsed).value();
    // `viaHost` stays false on this path, so answeredByHost is false for a buffer even while a
    // host resolver is installed.
    state->resolved = true;
    return;
  }
  auto& resolver = services.get<uriresolver::URIResolverService>();
  // Read before the call of resolve: the callback may run inside that call, and it words its
  // failure by this flag.
  state->viaHost = resolver.hostResolves();
  resolver.resolve(services.get<logger::ILoggerService>(), settingsOf(services), uri,
                   [state, maxLength](QORResult<std::string> result) {
                     // The length is tested before parsing, so an oversized answer is never handed
                     // to the parser.
                     if (result.hasValue() && result->size() > maxLength) {
                       state->error = 7;
                       state->failure = tooLongFailure("the URI resolver's answer", maxLength);
                     } else if (result.hasValue()) {
                       auto resolved = types::URI::fromString(*result, maxLength);
                       if (resolved.hasValue()) {
                         state->resolvedUri = std::move(resolved).value();
                       } else {
                         // Without a host resolver the text is the URI itself
                         // (joined onto the base path where it is relative).
                         state->error = 7;
                         state->failure = (state->viaHost ? "the URI resolver's answer is no URI: "
                                                          : "the URI does not parse: ") +
                                          resolved.error().getMessageText();
                       }
                     } else {
                       state->error = 7;
                       state->failure = "the URI resolver failed: " + result.error().getMessageText();
                     }
                     // Set last, when the URI or the failure is in place, because process reads
                     // those two once this is true.
                     state->resolved = true;
                   });
}

Resource URIResolvingResourceLoader::process(core::ServiceRegistry& services, ResourceLifetime lifetime) const {
  if (!resolveState->started) startResolve(services);
  // Without a host resolver the callback has already run inside startResolve, so the first call
  // gets past this line. A host that answers later keeps the calls pending until then.
  if (!resolveState->resolved) return pending(lifetime);
  if (resolveState->error != 0 || !resolveState->resolvedUri) {
    return failedWith(lifetime, ResourceError::Unresolved, resolveState->failure);
  }
  // Once an inner loader exists the choice below is not made again, and whatever state the loader
  // holds carries on from call to call.
  if (inner) return processInner(services, lifetime);

  // A copy, since `target` may be replaced below and is moved into the loader, while the shared
  // state keeps its URI.
  types::URI target = *resolveState->resolvedUri;
  const settings::QORSettings& settings = settingsOf(services);
  // Below a web base path a "bundle" URI is downloaded from its http(s) address, and the bundle
  // URI itself is kept as the copy to fall back on. If no such address comes out, `target` stays
  // as it is and the file loader reads it.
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

  // Taken only now, because the step above may have turned a "bundle" target into an http(s) one.
  const std::string_view scheme = target.getScheme();
  if (scheme == "buffer") {
    const std::optional<std::uint32_t> id = parseBufferUri(target.toString());
    // A buffer URI without a usable id names no buffer.
    if (!id) return failedWith(lifetime, ResourceError::Unknown, "no buffer id follows \"buffer://\"");
    inner = std::make_unique<BufferResourceLoader>(std::move(target), *id);
  } else if (scheme == "bundle" || scheme == "file" || scheme.empty()) {
    // A relative URI arrives here without a scheme when "basePath" is blank, as the default rule
    // then returns it unchanged.
    inner = std::make_unique<FileResourceLoader>(std::move(target), settings::getBundledEmojiFontFallback(settings, uri));
  } else if (scheme == "http" || scheme == "https") {
    inner = std::make_unique<HTTPResourceLoader>(std::move(target), services.get<fetch::FetchAsyncService>(),
                                                 settings.web.fetchCredentials, settings::responseBodyLimit(settings),
                                                 rangeReads);
  } else {
    // Stored in the shared state so that later calls stop at the error check above instead of
    // choosing a loader again.
    resolveState->error = 7;
    resolveState->failure = fmt::format("no loader reads \"{}\" URIs", scheme);
    return failedWith(lifetime, ResourceError::Unresolved, resolveState->failure);
  }
  return processInner(services, lifetime);
}

Resource URIResolvingResourceLoader::processInner(core::ServiceRegistry& services, ResourceLifetime lifetime) const {
  Resource resource = inner->process(services, lifetime);
  // Pending and finished answers pass through; only a failure with a copy at hand goes on.
  if (resource.state != ResourceState::Failed || !bundledCopy) return resource;
  // Just a not-found answer leads to the copy. A download that failed in another way is returned
  // as failed.
  const auto* web = dynamic_cast<const HTTPResourceLoader*>(inner.get());
  if (web == nullptr || !web->answeredNotFound()) return resource;
  // The server lacks the bundle file: the engine's own bundle has it.
  if (auto* log = services.getService<logger::ILoggerService>()) {
    // Logged before the switch: `web` points into `inner`, which the assignment below destroys,
    // and the copy's URI is moved away there.
    log->log(logger::LogLevel::Debug, "{} is not on the server; reading {} from the engine's bundle",
             web->uri.toString(), bundledCopy->toString());
  }
  inner = std::make_unique<FileResourceLoader>(std::move(*bundledCopy), std::nullopt, true);
  // A moved-from optional still holds a value, so it is emptied by hand. Failures of the file
  // loader then return at the first check.
  bundledCopy.reset();
  return inner->process(services, lifetime);
}

}  // namespace qor::resource
