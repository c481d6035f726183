// Fonts of the typefaces a document uses, and typefaces set on a range of a
// text block's text.
//
// A text block names its font twice: by a typeface name (the block's and a
// run's `typeface`) and by the URI of one font file (`fontFileUri`, a run's
// `font`). The typefaces themselves are the assets of the document typeface
// source ("velmar.document-typefaces"): asset id = typeface name, payload =
// the typeface with its fonts. Every lookup here reads that source; without
// it (or without an asset of the name) nothing is found.
//
// When two or more fonts of one typeface share a file (a variable font), a
// font is addressed by the file URI with a variation fragment:
// "file.ttf#wght=700" and, for italic, "&ital=1" appended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/assets/asset_records.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"

namespace qor::assets {
class AssetRegistry;
}  // namespace qor::assets

namespace qor::editor {

// Nothing when the typeface stored under the name of `typeface` (or, for a
// new name, `typeface` itself) keeps to the list budget once `typeface` is
// merged into it, else settings::checkListLength's refusal ("The number of
// entries of typeface fonts <n> ..."): a typeface set again with other
// fonts gathers them.
std::optional<Error> checkMergedTypefaceFonts(assets::AssetRegistry& assets, const settings::QORSettings& settings,
                                              const assets::Typeface& typeface);

// The typeface stored under `name`, or none.
std::optional<assets::Typeface> findDocumentTypeface(assets::AssetRegistry& assets, const std::string& name);

// The font of the typeface whose `uri` is `fontUri`; for a variation URI
// the font of its file with the variation's weight and style, else the
// first font of that file. The stored record is returned unchanged.
std::optional<assets::Font> findFontByUri(assets::AssetRegistry& assets, const std::string& typeface,
                                          const std::string& fontUri);

// The first font of the typeface with exactly this weight and slant; its
// `uri` is a variation URI when the typeface's fonts share a file.
std::optional<assets::Font> findFontForStyle(assets::AssetRegistry& assets, const std::string& typeface,
                                             std::uint16_t weight, bool italic);

// The nearest font: the wanted weight, then its fallback weight, then (for
// italic) the same upright, then 400 and 700.
std::optional<assets::Font> findClosestFontForStyle(assets::AssetRegistry& assets, const std::string& typeface,
                                                    std::uint16_t weight, bool italic);

// The URI under which a block stores `fontUri` of a typeface with `fonts`:
// a variation URI of the first font with that file when the fonts share a
// file, else `fontUri` unchanged.
std::string resolveVariableFontUri(const std::string& fontUri, const std::vector<assets::Font>& fonts);

// Gives the runs of the bytes [fromByte, toByte) the typeface's fonts of
// their own weight and slant (the nearest one when it lacks it); a run
// whose font would be the block's font follows the block. When the range is
// the whole text the block takes the typeface too (its font of the block's
// weight and slant, else `fallbackFontUri`). Returns the failure text when
// the whole text was addressed and no font of the typeface could serve the
// block; the runs have been rewritten then all the same. Runs are not
// merged here.
std::optional<std::string> applyTypefaceToTextRange(assets::AssetRegistry& assets, designblocks::Text& text,
                                                    std::int32_t fromByte, std::int32_t toByte,
                                                    const assets::Typeface& typeface,
                                                    const std::optional<std::string>& fallbackFontUri);

}  // namespace qor::editor
