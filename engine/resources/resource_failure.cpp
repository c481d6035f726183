/*
 * Turns an error kind and an optional reason into one line of text.
 */
#include "engine/resources/resource_failure.h"

#include <iterator>

namespace qor::resource {

const char* resourceErrorText(ResourceError error) {
  // Indexed by the numeric value of ResourceError, so the order matters: FetchFailed is 3 and
  // picks the fourth text.
  static constexpr const char* kTexts[] = {"Unknown resource error", "Invalid URI",           "Loading canceled",
                                           "Fetch failed",           "Image decoding failed", "Video decoding failed",
                                           "Audio decoding failed",  "URI resolve failed"};
  const auto kind = static_cast<std::int32_t>(error);
  // Keeps a value cast from outside the enumeration from reading past the table.
  if (kind < 0 || kind >= std::int32_t(std::size(kTexts))) return "Unhandled resource error.";
  return kTexts[kind];
}

std::string describeLoadFailure(const Resource& resource) {
  std::string text = resourceErrorText(resource.error);
  if (!resource.failure.empty()) text += ": " + resource.failure;
  return text;
}

}  // namespace qor::resource
