// The MIME type of the resource at a URI, as its loader found it.
#pragma once

#include <functional>
#include <string>

#include "engine/result/result.h"

namespace qor::resource {

class ResourceRegistry;

// Loads the resource when it is not loaded yet and calls `done` once: at
// once for a text that is no URI ("FETCH.URL_PARSE_FAILED") or a finished
// entry, else when the load ends. A failed load gives
// "FETCH.RESOURCE_FAILED" naming the text as given; a type the loader did
// not identify is "unknown". The entry stays in the registry.
void requestMimeType(ResourceRegistry& registry, const std::string& uri, std::function<void(Result<std::string>)> done);

}  // namespace qor::resource
