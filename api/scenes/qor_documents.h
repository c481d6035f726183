// The common heads and tails of the facade's scene and block document loads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/qor.h"
#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/types/uri.h"

namespace qor::documents {

// The common tail of the scene loads: an implicit systems update, then the
// callback with the loaded scene's id or the error; with `waitForResources`
// the id only once no resource load is running any more.
void reportLoadedScene(core::ServiceRegistry& services, Result<ecs::Entity> loaded,
                       const std::function<void(QORResult<unsigned int>)>& callback, bool waitForResources);
// The ids of the loaded blocks, or the error.
void reportLoadedBlocks(Result<std::vector<ecs::Entity>> loaded,
                        const std::function<void(QORResult<std::vector<Block>>)>& callback);

// The URI a load by URL reads, or nothing once the callback has been answered
// with the reason the text is no URI.
template <class Callback>
std::optional<types::URI> uriOrAnswer(const std::string& url, const Callback& callback) {
  auto uri = types::URI::fromString(url);
  if (uri.hasValue()) return std::move(uri.value());
  if (callback) callback(uri.error());
  return std::nullopt;
}

}  // namespace qor::documents
