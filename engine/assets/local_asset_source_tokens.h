// A definition document read front to back, token by token: each entry is
// made a definition as the reader meets it, from its texts and numbers,
// without a tree of values (a payload object alone, small and rare, is
// parsed on its own). It gives what readAssetSourceText gives from the
// parse, or nothing where it cannot say the same: for a text that fails or
// is beyond the limits, a document or an entry that is refused, and the
// forms it leaves to the parse (an "assets" object, a second "assets", tags
// or groups given as objects). The caller then reads the text with the
// parse, which gives the reason.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/local_asset_source_document.h"
#include "engine/types/json_limits.h"

namespace qor::assets {

std::optional<AssetSourceDocument> readAssetSourceTokens(std::string_view json, const std::string& basePath,
                                                         const std::optional<std::vector<std::string>>& matcher,
                                                         const types::JsonLimits& limits,
                                                         const std::atomic<bool>* stop = nullptr);

}  // namespace qor::assets
