// The budget of the lists a document keeps ("documents/maxListLength"): a
// block's gradient colour stops, dash pattern, source set and metadata; a
// typeface's fonts; the scene's variables and spot colours. Each is drawn,
// looked through or written into a document entry by entry: 128,000 colour
// stops made one export of 7 s, 40 million dash lengths a stroke that no
// save took, and 4 million spot colours a scene that no save took. The
// lists whose entries are files an archive holds (source sets, a
// typeface's fonts) keep to the archive's budget of entries too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string_view>

#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"

namespace qor::settings {

// The setting that holds the budget (0 or less sets none).
inline constexpr std::string_view kListLengthSetting = "documents/maxListLength";

// The names of the lists that are no block property of their own.
inline constexpr std::string_view kTypefaceFontsList = "typeface fonts";
inline constexpr std::string_view kMetadataList = "metadata";
inline constexpr std::string_view kVariablesList = "variables";
inline constexpr std::string_view kSpotColorsList = "spot colours";

// Nothing when a list of `count` entries of the property `key` (the key of
// its setter: "fill/gradient/colors", "stroke/dashArray",
// "fill/image/sourceSet", "fill/video/sourceSet", or one of the names
// above) is within the budget, else "UTILS.SETTING_LIMIT_EXCEEDED": "The
// number of entries of <key> <count> is above the limit of <max> set by
// "documents/maxListLength".", or, for the list of a block a document
// names, "Block <block>'s number of entries of <key> ...". A list of files
// (a source set, a typeface's fonts) is also refused where an archive of
// its files with its document and folders would hold more entries than
// "archival/maxEntryCount" lets a load take ("The number of archive
// entries of <count> files of <key> with a document and its folders <n> is
// above the limit of <m> set by "archival/maxEntryCount"."). The error
// carries the caller's location.
std::optional<Error> checkListLength(const QORSettings& settings, std::string_view key, std::size_t count,
                                     std::optional<std::uint32_t> block = std::nullopt,
                                     std::source_location location = std::source_location::current());

}  // namespace qor::settings
