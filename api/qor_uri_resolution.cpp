// The host's URI resolvers, URI resolution, MIME types and colour-space
// conversion of the facade.
#include <utility>

#include "api/qor.h"
#include "api/qor_impl.h"
#include "api/qor_result_flavours.h"
#include "engine/commands/command_queue.h"
#include "engine/logger/logger_service.h"
#include "engine/render/color_resolution.h"
#include "engine/resources/host_uri_resolvers.h"
#include "engine/resources/resource_mime_type.h"
#include "engine/resources/resource_registry.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/settings/settings_access.h"

namespace qor {

// The host's resolver returns its string directly, so it is wrapped into a deferred one that works
// through the command queue and the main entities.
QORResult<void> QOR::setURIResolver(const std::function<std::string(const std::string&)>& resolver) {
  auto& service = impl_->services.get<uriresolver::URIResolverService>();
  // An empty function is tested before wrapping, so that the service receives an empty resolver
  // and not a wrapper around something that cannot be called.
  if (!resolver) {
    service.setResolver({});
    return {};
  }
  service.setResolver(uriresolver::deferredResolver(impl_->services.get<commands::CommandQueue>(),
                                                    impl_->services.get<entities::MainEntitiesService>(), resolver));
  return {};
}

// Goes to the same setter of the service as setURIResolver, but without a wrapper, since this form
// already reports through a callback. An empty function is passed on as it is.
QORResult<void> QOR::setURIResolverAsync(
    const std::function<void(const std::string&, std::function<void(QORResult<std::string>)>)>& resolver) {
  impl_->services.get<uriresolver::URIResolverService>().setResolver(resolver);
  return {};
}

// The result arrives through the callback; the settings are fetched anew for each call.
void QOR::getAbsoluteURI(const std::string& uri, std::function<void(QORResult<std::string>)> callback) {
  impl_->services.get<uriresolver::URIResolverService>().resolve(
      impl_->services.get<logger::ILoggerService>(),
      settings::getSettings(impl_->services.get<entities::MainEntitiesService>().registry), uri, std::move(callback));
}

// Calls the default resolution directly, so a resolver set by the host is not consulted.
std::string QOR::defaultURIResolver(const std::string& uri) {
  return uriresolver::URIResolverService::defaultResolve(
      settings::getSettings(impl_->services.get<entities::MainEntitiesService>().registry), uri);
}

void QOR::getMimeType(const std::string& uri, std::function<void(QORResult<std::string>)> callback) {
  resource::requestMimeType(impl_->services.get<resource::ResourceRegistry>(), uri,
                            [callback = std::move(callback)](Result<std::string> result) {
                              callback(toFacadeResult(result));
                            });
}

// The spot colour registry is passed along as a lookup, so the conversion can depend on the spot
// colours currently registered.
QORResult<types::Color> QOR::convertColorToColorSpace(const types::Color& color, std::uint8_t colorSpace) {
  return toFacadeResult(types::convertColorToColorSpace(
      color, colorSpace, render::spotColorLookup(impl_->services.getService<scene::SpotColorRegistry>())));
}

}  // namespace qor
