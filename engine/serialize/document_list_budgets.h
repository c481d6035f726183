// The lists a scene or block set document keeps beside its blocks' own (the
// fonts of its typefaces, its variables, its spot colours), held to the
// list budget ("documents/maxListLength", settings/list_length_limit.h) as
// the setters hold them: by its load once they are read and before the
// engine changes, and by its save before it writes.
#pragma once

#include <optional>
#include <span>

#include "engine/assets/local_asset_source.h"
#include "engine/model/assets/asset_records.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"
#include "engine/serialize/spot_color_registry.h"

namespace qor::serialize {

// The refusal of settings::checkListLength ("typeface fonts") for the first
// of `typefaces` (typeface assets) whose fonts are beyond the budget, or,
// where they are merged `into` a source, whose typeface there would be
// once they are (LocalAssetSource::mergedFontCount).
std::optional<Error> checkTypefaceLists(const settings::QORSettings& settings,
                                        std::span<const assets::AssetDefinition> typefaces,
                                        const assets::LocalAssetSource* into = nullptr);

// The refusal of settings::checkListLength ("spot colours") where the spot
// colours `held` with those of `joining` that it lacks (and, `withCutContours`,
// the two colours a scene's load gives cut-out lines, "CutContour" and
// "PerfCutContour") are beyond the budget.
std::optional<Error> checkSpotColorCount(const settings::QORSettings& settings, const scene::SpotColorRegistry& held,
                                         const scene::SpotColorRegistry& joining, bool withCutContours = false);

}  // namespace qor::serialize
