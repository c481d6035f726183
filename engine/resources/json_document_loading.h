// Loading a JSON document by URI through the resource registry.
#pragma once

#include <functional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/result/result.h"

namespace qor::resource {

// Calls `done` once with the document's text: at once for an empty URI
// ("FETCH.JSON_URI_EMPTY"), one that does not parse (the URI parser's
// error) or an entry that has finished already, else when the load ends.
// A failed load gives "FETCH.JSON_FETCH_FAILED", a load without bytes
// "FETCH.RESOURCE_DATA_EMPTY", text that is no JSON or is null
// "ASSET.JSON_INVALID_IN_URI" (each naming the URI); those entries stay in
// the registry. A document that was read is taken out of the registry, so
// the next request loads it again.
void loadJsonDocument(core::ServiceRegistry& services, const std::string& uri,
                      std::function<void(Result<std::string>)> done);

}  // namespace qor::resource
