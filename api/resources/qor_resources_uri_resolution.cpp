// The host's URI resolvers, URI resolution, MIME types and colour-space
// conversion of the facade.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_impl.h"
#include "api/base/qor_result_flavours.h"
#include "engine/commands/command_queue.h"
#include "engine/logger/logger_service.h"
#include "engine/render/color_resolution.h"
#include "engine/resources/host_uri_resolvers.h"
#include "engine/resources/resource_mime_type.h"
#include "engine/resources/resource_registry.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/settings/settings_access.h"

namespace qor {

QORResult<void> QORResourcesApi::setURIResolver(const std::function<std::string(const std::string&)>& resolver) {
  auto& services = servicesOf(facade());
  // An empty resolver is installed as an empty uriresolver::Resolver. Wrapping it in
  // deferredResolver instead would produce a non-empty function around nothing, and the emptiness
  // could no longer be seen from outside. The two branches are alternatives, so the command queue
  // is fetched only when there is a resolver to wrap.
  uriresolver::installHostResolver(
      services, resolver ? uriresolver::deferredResolver(services.get<commands::CommandQueue>(),
                                                         services.get<entities::MainEntitiesService>(), resolver)
                         : uriresolver::Resolver());
  return {};
}

QORResult<void> QORResourcesApi::setURIResolverAsync(
    const std::function<void(const std::string&, std::function<void(QORResult<std::string>)>)>& resolver) {
  // The host's function already answers through a callback, so it is passed on as it is, without
  // the deferredResolver wrapper that setURIResolver puts around a function returning its answer
  // directly.
  uriresolver::installHostResolver(servicesOf(facade()), resolver);
  return {};
}

void QORResourcesApi::getAbsoluteURI(const std::string& uri, std::function<void(QORResult<std::string>)> callback) {
  // The logger and the settings are looked up anew on each call, so a changed setting applies to
  // the next URI without any refresh here.
  servicesOf(facade()).get<uriresolver::URIResolverService>().resolve(
      servicesOf(facade()).get<logger::ILoggerService>(),
      settings::getSettings(servicesOf(facade()).get<entities::MainEntitiesService>().registry), uri,
      std::move(callback));
}

std::string QORResourcesApi::defaultURIResolver(const std::string& uri) {
  // The static function receives only the settings and the URI, not the services through which a
  // host resolver is installed. Its answer is returned directly, where getAbsoluteURI reports
  // through a callback.
  return uriresolver::URIResolverService::defaultResolve(
      settings::getSettings(servicesOf(facade()).get<entities::MainEntitiesService>().registry), uri);
}

void QORResourcesApi::getMimeType(const std::string& uri, std::function<void(QORResult<std::string>)> callback) {
  // The request answers with an engine Result, so the lambda converts it and passes failures to
  // the same callback as the MIME type.
  resource::requestMimeType(
      servicesOf(facade()).get<resource::ResourceRegistry>(), uri,
      [callback = std::move(callback)](Result<std::string> result) { callback(toFacadeResult(result)); });
}

QORResult<types::Color> QORResourcesApi::convertColorToColorSpace(const types::Color& color, std::uint8_t colorSpace) {
  return toFacadeResult(types::convertColorToColorSpace(
      color, colorSpace, render::spotColorLookup(servicesOf(facade()).getService<scene::SpotColorRegistry>())));
}

}  // namespace qor
