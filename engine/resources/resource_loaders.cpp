/*
 * Inspects nothing: any URI, even an empty one, gets the same type of loader, owned by the caller.
 */
#include "engine/resources/resource_loaders.h"

#include <memory>

#include "engine/resources/uri_resolving_resource_loader.h"

namespace qor::resource {

std::unique_ptr<IResourceLoader> createResourceLoader(const std::string& uri, bool async, bool rangeReads) {
  return std::make_unique<URIResolvingResourceLoader>(uri, async, rangeReads);
}

}  // namespace qor::resource
