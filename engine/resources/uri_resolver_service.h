// Turns the URI text that a scene, an asset or an API call names into the URI
// the bytes are loaded from: through the host's resolver when one is
// installed, else by joining relative URIs onto the "basePath" setting.
#pragma once

#include <functional>
#include <string>

#include "engine/core/service.h"
#include "engine/result/result.h"

namespace qor::logger {
class ILoggerService;
}  // namespace qor::logger

namespace qor::settings {
struct QORSettings;
}  // namespace qor::settings

namespace qor::uriresolver {

// Receives the resolved URI text or an error.
using ResolveCallback = std::function<void(QORResult<std::string>)>;
// A host resolver: takes the URI text and completes exactly once.
using Resolver = std::function<void(const std::string&, ResolveCallback)>;

class URIResolverService : public core::Service<URIResolverService> {
 public:
  // Calls `callback` once: before returning when no resolver is installed,
  // else when the installed resolver completes. A resolver's answer passes
  // through unchanged; a scheme-less answer is logged as a warning.
  void resolve(logger::ILoggerService& logger, const settings::QORSettings& settings, const std::string& uri,
               ResolveCallback callback) const;

  // Installs a resolver; an empty function restores the "basePath" rule.
  // (installHostResolver in host_uri_resolvers.h also lets the failures
  // of the former one go.)
  void setResolver(Resolver resolver);
  // Whether a host resolver is installed.
  bool hostResolves() const { return static_cast<bool>(resolver); }

  // The engine's own rule: a URI without a scheme is joined onto a non-blank
  // "basePath" (a plain folder path as its "file" URI); every other text
  // comes back unchanged.
  static std::string defaultResolve(const settings::QORSettings& settings, const std::string& uri);

  Resolver resolver;
};

}  // namespace qor::uriresolver
