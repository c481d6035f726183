#include "engine/resources/uri_resolver_service.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/logger/logger_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/settings/settings_access.h"
#include "engine/types/uri.h"

namespace qor::uriresolver {

namespace {

bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

void URIResolverService::resolve(logger::ILoggerService& logger, const settings::QORSettings& settings,
                                 const std::string& uri, ResolveCallback callback) const {
  if (!resolver) {
    if (callback) callback(defaultResolve(settings, uri));
    return;
  }
  logger::ILoggerService* log = &logger;
  resolver(uri, [log, callback = std::move(callback)](QORResult<std::string> result) {
    if (result.hasValue()) {
      auto parsed = types::URI::fromString(*result);
      if (parsed.hasValue() && parsed->scheme.length == 0) {
        log->log(logger::LogLevel::Warning,
                 std::string_view("URI resolver returned a relative URI. It should return an absolute URI with a scheme."));
      }
    }
    if (callback) callback(std::move(result));
  });
}

void URIResolverService::setResolver(Resolver newResolver) { resolver = std::move(newResolver); }

std::string URIResolverService::defaultResolve(const settings::QORSettings& settings, const std::string& uri) {
  if (isBlank(settings.basePath)) return uri;
  auto parsed = types::URI::fromString(uri, settings::uriLengthLimit(settings));
  if (!parsed.hasValue() || parsed->scheme.length > 0) return uri;
  auto base = types::URI::fromString(settings.basePath);
  if (!base.hasValue()) return uri;
  // appendPath adds the "/" between the two and drops one leading "/" of
  // the URI, so "/images/a.png" stays below the base path.
  base->appendPath(uri);
  std::string joined = base->toString();
  // A plain folder path (the setting keeps one only of characters a URI's
  // path holds as they are) is the folder of its "file" URI: what is joined
  // onto it is read as a URI there, its escapes decoded and its query and
  // fragment no part of the file's name, as below a folder given as a URI.
  if (base->getScheme().empty() && joined.starts_with('/')) joined.insert(0, "file://");
  return joined;
}

}  // namespace qor::uriresolver
