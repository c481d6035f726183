// Small builders for the asset tests.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/assets/asset_records.h"

namespace qor::assets::testing {

// An asset with an id, its "en" label (when given) and its groups.
inline AssetDefinition asset(std::string id, std::string label = {}, std::vector<std::string> groups = {}) {
  AssetDefinition a;
  a.id = std::move(id);
  if (!label.empty()) a.label.set("en", std::move(label));
  a.groups = std::move(groups);
  return a;
}

inline std::vector<std::string> idsOf(const std::vector<AssetDefinition>& assets) {
  std::vector<std::string> ids;
  for (const auto& a : assets) ids.push_back(a.id);
  return ids;
}

inline std::vector<std::string> idsOf(const std::vector<std::reference_wrapper<const AssetDefinition>>& assets) {
  std::vector<std::string> ids;
  for (const AssetDefinition& a : assets) ids.push_back(a.id);
  return ids;
}

inline std::vector<std::string> idsOf(const std::vector<FindAssetResult>& assets) {
  std::vector<std::string> ids;
  for (const auto& a : assets) ids.push_back(a.id);
  return ids;
}

}  // namespace qor::assets::testing
