// Typefaces by font URI. A URI may carry a fragment choosing an instance of
// a variable font ("#wght=700&ital=1"); each full URI gets its own entry,
// while the font file behind them is loaded once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/resources/resource.h"
#include "engine/types/data.h"
#include "engine/utils/cache.h"

namespace qor::compute {

// A typeface (null when the bytes made none) and the font bytes it reads in
// place; the pair keeps the bytes alive for every holder.
struct CachedTypeface {
  std::shared_ptr<const gfx::Typeface> typeface;
  types::Data bytes;
};

class SkTypefaceCache : public core::Service<SkTypefaceCache>, public utils::Cache<CachedTypeface> {};

// The parts of a font URI: the file URI (everything before the first "#")
// and the instance its fragment chooses. Of the "&"-separated parameters
// only "wght=" with exactly 100, 200, ..., 900 and "ital=" with an integer
// (0 off, anything else on) count; the rest is ignored.
struct FontUriParts {
  std::string fileUri;
  std::optional<int> weight;
  std::optional<bool> italic;
};
FontUriParts splitFontUri(const std::string& uri);

// The typeface of `uri`, or null: while the file loads (nothing is cached,
// so a later call tries again), for a blank URI, a failed load, or bytes
// that make no typeface (cached as null). A variation the font cannot take
// keeps its default instance. Nothing is logged.
std::shared_ptr<const gfx::Typeface> getTypeface(core::ServiceRegistry& services, const std::string& uri,
                                                 resource::ResourceLifetime lifetime);

}  // namespace qor::compute
