// One page of a search's answer: the matching assets are counted over the
// whole ordered list, results are made only for the matches on the query's
// page, and the page numbers follow from the count.
#pragma once

#include <cstdint>

#include "engine/model/assets/asset_records.h"

namespace qor::assets {

// `matches(asset)` tests an asset of `ordered`, `make(asset)` makes the
// result of one on the page. The window is computed in 64 bits: huge pages
// or page sizes select nothing rather than wrapping around.
template <typename Ordered, typename Matches, typename Make>
FindAssetsResult pageOfMatches(const Ordered& ordered, const FindAssetsQuery& query, Matches matches, Make make) {
  const std::int64_t start = std::int64_t{query.perPage} * query.page;
  const std::int64_t end = start + query.perPage;
  FindAssetsResult page;
  std::int64_t count = 0;
  for (const auto& asset : ordered) {
    if (!matches(asset)) continue;
    if (count >= start && count < end) page.assets.push_back(make(asset));
    ++count;
  }
  page.total = static_cast<std::int32_t>(count);
  page.currentPage = query.page;
  page.nextPage = count > end ? query.page + 1 : -1;
  return page;
}

}  // namespace qor::assets
