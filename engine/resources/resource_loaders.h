// The loaders the resource registry drives, created here. Every URI gets a URI-resolving
// loader (uri_resolving_resource_loader.h): it runs the URI through the URI
// resolver service, then creates and forwards to one inner loader chosen by
// the resolved scheme: "buffer" reads a buffer of the buffer registry
// (buffer_resource_loader.h), "bundle", "file" and no scheme read a local
// file (file_resource_loader.h), "http" and "https" download through the
// fetch service (http_resource_loader.h).
#pragma once

#include <memory>
#include <string>

#include "engine/resources/resource.h"

namespace qor::resource {

// A new URI-resolving loader for `uri`. `async` tells whether the request
// came with a callback; the loader keeps it only. With `rangeReads` the
// reader reads by ranges, so an HTTP(S) MP4 file may be streamed.
std::unique_ptr<IResourceLoader> createResourceLoader(const std::string& uri, bool async, bool rangeReads = false);

}  // namespace qor::resource
