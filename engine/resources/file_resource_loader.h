// The loader of a local file ("bundle", "file" or no scheme).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/resources/resource.h"
#include "engine/types/uri.h"

namespace qor::resource {
class BackgroundFileRead;
}  // namespace qor::resource

namespace qor::resource {

// Reads a local file whole, if the local file rules allow it
// (local_files.h): at once, or, from BackgroundFileRead::kMinimumSize on, on
// a thread of its own while the resource is pending. Where the file cannot
// be read, the `fallback` URI is read in its place when there is one (the
// engine's own copy of a default font the host's base path lacks). With
// `engineBundleOnly` a bundle URI is read from the engine's own bundle
// alone, not below the base path.
class FileResourceLoader final : public IResourceLoader {
 public:
  explicit FileResourceLoader(types::URI uri, std::optional<std::string> fallback = std::nullopt,
                              bool engineBundleOnly = false);
  ~FileResourceLoader() override;

  Resource process(core::ServiceRegistry& services, ResourceLifetime lifetime) const override;
  // Stops a read on a thread of its own; the next process fails.
  void cancel() override;

  types::URI uri;
  std::optional<std::string> fallback;
  bool engineBundleOnly = false;

 private:
  // The file, read or failed; or a large file's read started.
  Resource readFile(core::ServiceRegistry& services, ResourceLifetime lifetime) const;
  // A file that could not be read: the fallback's answer, or failed.
  Resource readFailed(core::ServiceRegistry& services, ResourceLifetime lifetime, const Error& error) const;

  mutable std::unique_ptr<BackgroundFileRead> reading;
  mutable bool cancelled = false;
  // The loader of the fallback, once it reads in this one's place.
  mutable std::unique_ptr<FileResourceLoader> replacement;
};

}  // namespace qor::resource
