// The loader every URI gets: it runs the URI through the URI resolver
// service, then creates and forwards to one inner loader chosen by the
// resolved scheme: "buffer" reads a buffer of the buffer registry,
// "bundle", "file" and no scheme read a local file, "http" and "https"
// download through the fetch service.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/resources/resource.h"
#include "engine/types/uri.h"

namespace qor::resource {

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

}  // namespace qor::resource
