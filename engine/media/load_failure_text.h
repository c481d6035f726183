// Why the load of a media URI failed, in the words the host reads: the
// reason the resource or its demuxing kept, and the URI.
#pragma once

#include <string>

#include "engine/result/error.h"

namespace qor::core {
class ServiceRegistry;
}

namespace qor::compute {

// Why the last load of `uri` failed ("HTTP status 404", "Failed to fetch
// range after max retries: HTTP status 416"...); empty when nothing says.
std::string loadFailureReason(core::ServiceRegistry& services, const std::string& uri);

// "<reason> (<uri>)", or the URI alone when no reason is known.
std::string loadFailureText(core::ServiceRegistry& services, const std::string& uri);
// The same of a reason at hand.
std::string failureText(const std::string& reason, const std::string& uri);

// `error` with `context` before its message: the host reads which file
// failed and why beside a message of its own words.
Error withContext(Error error, std::string context);

}  // namespace qor::compute
