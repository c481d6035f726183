#include "engine/resources/file_resource_loader.h"

#include <system_error>
#include <utility>
#include <variant>

#include "engine/core/service_registry.h"
#include "engine/logger/logger_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/platform/platform_service.h"
#include "engine/resources/background_file_read.h"
#include "engine/resources/loader_answers.h"
#include "engine/resources/local_files.h"
#include "engine/types/uri_encoding.h"
#include "engine/types/uri_path.h"
#include "engine/utils/string_utils.h"

namespace qor::resource {

namespace {

using loader_answers::failedWith;
using loader_answers::pending;
using loader_answers::ready;
using loader_answers::settingsOf;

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

}  // namespace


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

}  // namespace qor::resource
