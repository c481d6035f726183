/*
 * Looks up why a URI failed, in the resource registry first and the video load service second, and
 * joins the reason to the URI. An empty string stands for "no reason known" throughout, and
 * failureText then falls back to the bare URI.
 */
#include "engine/media/load_failure_text.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/media/video_load_service.h"
#include "engine/resources/resource_registry.h"

namespace qor::compute {

std::string loadFailureReason(core::ServiceRegistry& services, const std::string& uri) {
  if (auto* resources = services.getService<resource::ResourceRegistry>()) {
    if (const auto* entry = resources->findResource(uri)) {
      // The entry's own reason wins over the one its data kept; with both empty the search goes on
      // to the video service.
      if (!entry->failure.empty()) return entry->failure;
      if (entry->data && entry->data->hasFailed() && !entry->data->failure().empty()) return entry->data->failure();
    }
  }
  auto* videos = services.getService<VideoLoadService>();
  const auto* entry = videos != nullptr ? videos->findEntry(uri) : nullptr;
  if (entry == nullptr) return {};
  if (!entry->loadState.failure.empty()) return entry->loadState.failure;
  if (entry->failure && !entry->failure->entries().empty()) return entry->failure->getMessageText();
  return {};
}

std::string loadFailureText(core::ServiceRegistry& services, const std::string& uri) {
  return failureText(loadFailureReason(services, uri), uri);
}

std::string failureText(const std::string& reason, const std::string& uri) {
  return reason.empty() ? uri : reason + " (" + uri + ")";
}

Error withContext(Error error, std::string context) {
  // Only the first entry gets the context, replacing what it held; an empty context leaves the
  // error as it came.
  if (!error.entries().empty() && !context.empty()) error.entries()[0].context = std::move(context);
  return error;
}

}  // namespace qor::compute
