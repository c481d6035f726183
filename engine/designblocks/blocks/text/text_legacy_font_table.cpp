/*
 * Expands a compact list of typefaces into a hash map from full legacy reference to typeface URI
 * and sub-family. Each list entry holds one stem and a string of suffixes; the first lookup or
 * count splits those strings, joins prefix, stem and suffix into a reference, and translates the
 * suffix into a sub-family name. Later calls only read the finished map, so pointers to its rows
 * can be handed out.
 */
#include "engine/designblocks/blocks/text/text_legacy_font_table.h"

#include <sstream>
#include <unordered_map>

namespace qor::designblocks {

namespace {

// One typeface of the legacy font set: its URI, the stem of its references
// and the suffixes after "stem_" ("." for the bare stem).
struct LegacyTypefaceEntry {
  // Its beginning also chooses the prefix of the references. Font lookups compare it whole with
  // the URI derived from an asset's id.
  const char* typefaceUri;
  // Spelled as in the references, which can differ from the end of the URI: barlow_condensed has
  // the stem barlowcondensed.
  const char* stem;
  // Split at white space. Where a list runs over several literals, each but the last must end in a
  // space, or two suffixes would fuse, such as "regular" and "italic" into "regularitalic".
  const char* suffixes;
};

// The suffixes of a typeface with all nine weights, each upright and italic.
constexpr const char kNineWeightsUprightAndItalic[] =
    "thin thin_italic extra_light extra_light_italic light light_italic regular italic medium medium_italic "
    "semi_bold semi_bold_italic bold bold_italic extra_bold extra_bold_italic black black_italic";

// Each suffix makes one row: aleo gives one, codystar with ". light" gives two. Any suffix used
// here also needs a name in legacySubFamilyOf.
constexpr LegacyTypefaceEntry kLegacyTypefaces[] = {
    {"//velmar.dravik.legacy-fonts/codystar", "codystar", ". light"},
    {"//velmar.dravik.legacy-fonts/lobster", "lobster", "."},
    {"//velmar.dravik.legacy-fonts/molle", "molle", "."},
    {"//velmar.typeface/abril_fatface", "abril_fatface", "regular"},
    {"//velmar.typeface/aleo", "aleo", "bold"},
    {"//velmar.typeface/amaticsc", "amaticsc", ". regular"},
    {"//velmar.typeface/archivo", "archivo",
     "thin thin_italic extra_light extra_light_italic light light_italic regular "
     "italic medium medium_italic semibold semibold_italic bold bold_italic extra_bold "
     "extra_bold_italic black black_italic"},
    {"//velmar.typeface/bangers", "bangers", "."},
    {"//velmar.typeface/barlow_condensed", "barlowcondensed", kNineWeightsUprightAndItalic},
    {"//velmar.typeface/bungee_inline", "bungee_inline", "."},
    {"//velmar.typeface/carter_one", "carter_one", "."},
    {"//velmar.typeface/caveat", "caveat", "regular medium semi_bold bold"},
    {"//velmar.typeface/coiny", "coiny", "regular"},
    {"//velmar.typeface/courier_prime", "courierprime", "regular italic bold bold_italic"},
    {"//velmar.typeface/elsie_swash_caps", "elsie_swash_caps", "regular black"},
    {"//velmar.typeface/fira_sans", "fira_sans", kNineWeightsUprightAndItalic},
    {"//velmar.typeface/krona_one", "krona_one", "."},
    {"//velmar.typeface/kumar_one_outline", "kumar_one_outline", "."},
    {"//velmar.typeface/lobstertwo", "lobstertwo", "regular italic bold bold_italic"},
    {"//velmar.typeface/manrope", "manrope", "extra_light light regular medium semi_bold bold extra_bold"},
    {"//velmar.typeface/monoton", "monoton", "."},
    {"//velmar.typeface/montserrat", "montserrat", kNineWeightsUprightAndItalic},
    {"//velmar.typeface/nixie_one", "nixie_one", "."},
    {"//velmar.typeface/notable", "notable", "."},
    {"//velmar.typeface/nunito", "nunito",
     "extra_light extra_light_italic light light_italic regular italic semi_bold "
     "semi_bold_italic bold bold_italic extra_bold extra_bold_italic black "
     "black_italic"},
    {"//velmar.typeface/open_sans", "open_sans",
     "light light_italic regular italic semi_bold semi_bold_italic bold bold_italic "
     "extra_bold extra_bold_italic"},
    {"//velmar.typeface/ostrich_sans", "ostrich_sans", "bold black heavy"},
    {"//velmar.typeface/oswald", "oswald", "extra_light light regular medium semi_bold bold"},
    {"//velmar.typeface/palanquin_dark", "palanquin_dark", "regular medium semi_bold bold"},
    {"//velmar.typeface/parisienne", "parisienne", "regular"},
    {"//velmar.typeface/permanent_marker", "permanent_marker", ". regular"},
    {"//velmar.typeface/petit_formal_script", "petit_formal_script", "."},
    {"//velmar.typeface/playfair_display", "playfair_display",
     "regular italic medium medium_italic semi_bold semi_bold_italic bold bold_italic "
     "extra_bold extra_bold_italic black black_italic"},
    {"//velmar.typeface/poppins", "poppins",
     ". thin thin_italic extra_light extra_light_italic light light_italic regular "
     "italic medium medium_italic semi_bold semi_bold_italic bold_italic extra_bold "
     "extra_bold_italic black black_italic"},
    {"//velmar.typeface/quicksand", "quicksand", "light regular medium semibold bold"},
    {"//velmar.typeface/rasa", "rasa",
     "light light_italic regular italic 500 medium_italic semi_bold semi_bold_italic "
     "bold bold_italic extra_bold extra_bold_italic"},
    {"//velmar.typeface/roboto", "roboto",
     "thin thin_italic light light_italic regular italic medium medium_italic bold "
     "bold_italic black black_italic"},
    {"//velmar.typeface/roboto_condensed", "roboto_condensed", "light light_italic regular italic bold bold_italic"},
    {"//velmar.typeface/roboto_slab", "roboto_slab",
     "thin extra_light light regular medium semi_bold bold extra_bold black"},
    {"//velmar.typeface/sancreek", "sancreek", "."},
    {"//velmar.typeface/shrikhand", "shrikhand", "regular"},
    {"//velmar.typeface/source_code_pro", "source_code_pro",
     "light light_italic regular italic medium medium_italic semi_bold "
     "semi_bold_italic bold bold_italic black black_italic"},
    {"//velmar.typeface/source_sans_pro", "sourcesanspro",
     "extralight extralightitalic light lightitalic regular italic semibold "
     "semibolditalic bold bolditalic black blackitalic"},
    {"//velmar.typeface/source_serif_pro", "source_serif_pro",
     "extra_light extra_light_italic light light_italic regular italic medium "
     "medium_italic semi_bold semi_bold_italic bold bold_italic extra_bold "
     "extra_bold_italic black black_italic"},
    {"//velmar.typeface/space_grotesk", "space_grotesk", "light regular medium semi_bold bold"},
    {"//velmar.typeface/space_mono", "space_mono", "regular italic bold bold_italic"},
    {"//velmar.typeface/stint_ultra_condensed", "stint_ultra_condensed", "."},
    {"//velmar.typeface/stint_ultra_expanded", "stint_ultra_expanded", "."},
    {"//velmar.typeface/sue_ellen_francisco", "sue_ellen_francisco", "."},
    {"//velmar.typeface/trash_hand", "trash_hand", "."},
    {"//velmar.typeface/ultra", "ultra", "."},
    {"//velmar.typeface/vt323", "vt323", "."},
    {"//velmar.typeface/yeseva_one", "yeseva_one", "."},
};

// Serves twice: it recognises typeface URIs of this kind and begins their references. For a bare
// stem the reference then equals the typeface URI, as with codystar.
constexpr std::string_view kLegacyFontsPrefix = "//velmar.dravik.legacy-fonts/";
constexpr std::string_view kFontsPrefix = "//velmar.dravik.fonts/";

// The sub-family that a reference's suffix names.
std::string legacySubFamilyOf(std::string_view suffix, std::string_view stem) {
  struct Name {
    std::string_view suffix;
    const char* subFamily;
  };
  // Several spellings share a sub-family because the stems differ in style: "semi_bold",
  // "semibold" for SemiBold, and "500" beside "medium" for Medium. The names must match the fonts'
  // sub-families exactly, including case and spaces.
  static constexpr Name kNames[] = {
      {"thin", "Thin"},
      {"thin_italic", "Thin Italic"},
      {"extra_light", "ExtraLight"},
      {"extralight", "ExtraLight"},
      {"extra_light_italic", "ExtraLight Italic"},
      {"extralightitalic", "ExtraLight Italic"},
      {"light", "Light"},
      {"light_italic", "Light Italic"},
      {"lightitalic", "Light Italic"},
      {"regular", "Regular"},
      {"italic", "Italic"},
      {"medium", "Medium"},
      {"500", "Medium"},
      {"medium_italic", "Medium Italic"},
      {"semi_bold", "SemiBold"},
      {"semibold", "SemiBold"},
      {"semi_bold_italic", "SemiBold Italic"},
      {"semibold_italic", "SemiBold Italic"},
      {"semibolditalic", "SemiBold Italic"},
      {"bold", "Bold"},
      {"bold_italic", "Bold Italic"},
      {"bolditalic", "Bold Italic"},
      {"extra_bold", "ExtraBold"},
      {"extra_bold_italic", "ExtraBold Italic"},
      {"black", "Black"},
      {"black_italic", "Black Italic"},
      {"blackitalic", "Black Italic"},
      {"heavy", "Heavy"},
  };
  // For these two stems the bare reference means the bold font: amaticsc lists "regular"
  // separately, and poppins has both "regular" and "bold_italic" but no "bold". Elsewhere it means
  // Regular, so permanent_marker and permanent_marker_regular lead to the same sub-family.
  if (suffix == ".") return stem == "amaticsc" || stem == "poppins" ? "Bold" : "Regular";
  for (const Name& name : kNames) {
    if (name.suffix == suffix) return name.subFamily;
  }
  // An unknown suffix would still get a row, but with an empty sub-family that no normally named
  // font matches.
  return {};
}

const std::unordered_map<std::string, LegacyFontRow>& legacyFontRows() {
  // A local static is initialised once, even with several threads calling, and the map is not
  // changed afterwards.
  static const std::unordered_map<std::string, LegacyFontRow> rows = [] {
    std::unordered_map<std::string, LegacyFontRow> built;
    for (const LegacyTypefaceEntry& entry : kLegacyTypefaces) {
      const std::string_view uri = entry.typefaceUri;
      // Sends codystar, lobster and molle to the legacy-fonts prefix and the other entries to the
      // fonts prefix.
      const std::string prefix(uri.starts_with(kLegacyFontsPrefix) ? kLegacyFontsPrefix : kFontsPrefix);
      std::istringstream suffixes(entry.suffixes);
      std::string suffix;
      while (suffixes >> suffix) {
        std::string reference = prefix + entry.stem;
        // The dot is only a marker and must not end up in the reference: "lobster" with "." stays
        // ".../lobster", while "aleo" with "bold" becomes ".../aleo_bold".
        if (suffix != ".") reference += "_" + suffix;
        // Should two entries ever produce the same reference, emplace keeps the first and drops
        // the later one.
        built.emplace(std::move(reference), LegacyFontRow{std::string(uri), legacySubFamilyOf(suffix, entry.stem)});
      }
    }
    return built;
  }();
  return rows;
}

}  // namespace

const LegacyFontRow* findLegacyFontRow(std::string_view reference) {
  const auto& rows = legacyFontRows();
  // The map is keyed by std::string without transparent hashing, so the view has to be copied. The
  // match is exact: a differing case or an added fragment finds nothing.
  const auto found = rows.find(std::string(reference));
  // The pointer stays valid while the static map lives; callers must not free it.
  return found != rows.end() ? &found->second : nullptr;
}

// Counts references, not typefaces, and builds the table if nothing has yet.
std::size_t legacyFontRowCount() { return legacyFontRows().size(); }

}  // namespace qor::designblocks
