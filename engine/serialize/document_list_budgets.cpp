/*
 * Works out how long a document's font lists and its set of spot colours would be, and gives each
 * length to settings::checkListLength, whose refusal goes back to the caller. Neither function
 * changes what it is given, so both can be asked before anything is merged.
 */
#include "engine/serialize/document_list_budgets.h"

#include "engine/settings/list_length_limit.h"

namespace qor::serialize {

std::optional<Error> checkTypefaceLists(const settings::QORSettings& settings,
                                        std::span<const assets::AssetDefinition> typefaces,
                                        const assets::LocalAssetSource* into) {
  for (const assets::AssetDefinition& asset : typefaces) {
    if (!asset.payload->typeface) continue;
    const assets::Typeface& typeface = *asset.payload->typeface;
    const std::size_t fonts = into != nullptr ? into->mergedFontCount(typeface) : typeface.fonts.size();
    if (auto refused = settings::checkListLength(settings, settings::kTypefaceFontsList, fonts)) return refused;
  }
  return std::nullopt;
}

std::optional<Error> checkSpotColorCount(const settings::QORSettings& settings, const scene::SpotColorRegistry& held,
                                         const scene::SpotColorRegistry& joining, bool withCutContours) {
  if (settings.documents.maxListLength <= 0) return std::nullopt;
  std::size_t count = held.colors.size();
  // Only names `held` lacks add to the count: 3 held and 2 joining, one of them shared, make 4.
  for (const auto& entry : joining.colors) count += held.colors.contains(entry.first) ? 0 : 1;
  for (const char* name : {"CutContour", "PerfCutContour"}) {
    // A name in either registry is in the count already, so it adds nothing here.
    count += withCutContours && !held.colors.contains(name) && !joining.colors.contains(name) ? 1 : 0;
  }
  return settings::checkListLength(settings, settings::kSpotColorsList, count);
}

}  // namespace qor::serialize
