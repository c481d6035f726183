// A local asset source's definition document loaded by URI through the
// resource registry, and read (parsed, its entries made definitions) on a
// thread of its own when it is large, so that the engine thread does not
// wait for it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/local_asset_source_document.h"
#include "engine/core/core_fwd.h"
#include "engine/result/result.h"

namespace qor::resource {

// Documents of this size and more are read on a thread of their own
// (BackgroundTasks); smaller ones at once (1 MiB reads in a few
// milliseconds).
inline constexpr std::size_t kBackgroundDocumentSize = std::size_t{1} << 20;

// Calls `done` once with the document read (assets::readAssetSourceDocument,
// with the base path of the document's URI, assets::documentBasePath): at
// once for an empty URI ("FETCH.JSON_URI_EMPTY") or one that does not parse
// (the URI parser's error), at once or from a later update when the entry
// has finished already, else once its load ends and it is read. A failed
// load gives "FETCH.JSON_FETCH_FAILED", a load without bytes
// "FETCH.RESOURCE_DATA_EMPTY", text that is no JSON or is null
// "ASSET.JSON_INVALID_IN_URI", the same naming the limit for a text beyond
// the document limits ("documents/maxNestingDepth", "documents/maxValues";
// each error naming the URI); those entries stay in the registry. A
// document that was read is taken out of the registry, so the next request
// loads it again.
void loadAssetSourceDocument(core::ServiceRegistry& services, const std::string& uri,
                             std::optional<std::vector<std::string>> matcher,
                             std::function<void(Result<assets::AssetSourceDocument>)> done);

}  // namespace qor::resource
