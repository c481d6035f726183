// Passing every URI that goes into an archive once through the engine's URI
// resolver (the host's resolver, or "basePath" for relative URIs), whose
// answers may come in a later frame. Resolution never fails a save: a URI
// that does not resolve keeps its text in the document and its resource
// stays out of the archive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/core_fwd.h"
#include "engine/types/uri.h"

namespace qor::scene::archival {

enum class UriResolveStatus : std::uint8_t { Pending = 0, Resolved = 1, Failed = 2 };

struct UriResolveEntry {
  UriResolveStatus status = UriResolveStatus::Pending;
};

// The resolution state of every URI of one archival save.
using UriResolveCache = std::unordered_map<std::string, UriResolveEntry>;

// URI as collected -> its resolved URI; empty when the resolver failed or
// answered text that is no URI.
using ResolvedUriMap = std::unordered_map<std::string, std::optional<types::URI>>;

// Starts the resolution of `uri` unless the cache (made when empty) already
// knows it. Answers arrive in the cache; errors are dropped silently.
void ensureResolvedUri(core::ServiceRegistry& services, std::shared_ptr<UriResolveCache>& cache, const std::string& uri);

// Whether any URI of the cache still waits for its answer.
bool hasPendingResolution(const UriResolveCache& cache);

// Calls `onDone` once, after every URI was answered: at once when the set is
// empty or no host resolver is installed. Failures and answers that are no
// URI are logged as warnings and map to an empty value.
void resolveUrisAsync(core::ServiceRegistry& services, std::unordered_set<std::string> uris,
                      std::function<void(ResolvedUriMap)> onDone);

// Logs the warning that the resource of `uri` stays out of the archive, and
// why; the reference keeps its URI.
void warnLeftOutOfArchive(core::ServiceRegistry& services, const std::string& uri, std::string_view reason);

// The resolved URI under which the resource of `uri` goes into the archive:
// only when it resolved and the resource (of the URI as collected) has
// bytes; a resource without bytes is left out with a warning.
std::optional<types::URI> getArchivableUri(core::ServiceRegistry& services, const ResolvedUriMap& resolved,
                                           const std::string& uri);

}  // namespace qor::scene::archival
