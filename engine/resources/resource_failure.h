// How a failed resource load reads to people: the text of its error kind
// ("Fetch failed", ...), followed by why it failed when that is known
// ("Fetch failed: HTTP status 404").
#pragma once

#include <string>

#include "engine/resources/resource.h"

namespace qor::resource {

// The text of an error kind; "Unhandled resource error." for a value
// outside the enumeration.
const char* resourceErrorText(ResourceError error);

// The kind's text, then ": " and the resource's `failure` when it has one.
std::string describeLoadFailure(const Resource& resource);

}  // namespace qor::resource
