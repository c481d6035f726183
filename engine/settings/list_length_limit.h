// The budget of the lists a block keeps ("documents/maxListLength"): a
// gradient's colour stops, a stroke's dash pattern, an image's or a video's
// source set. Each is drawn or looked through whole, and written into a
// document entry by entry: 128,000 colour stops made one export of 7 s, and
// 40 million dash lengths a stroke that no save took.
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

// Nothing when a list of `count` entries of the property `key` (the key of
// its setter: "fill/gradient/colors", "stroke/dashArray",
// "fill/image/sourceSet", "fill/video/sourceSet") is within the budget, else
// "UTILS.SETTING_LIMIT_EXCEEDED": "The number of entries of <key> <count> is
// above the limit of <max> set by "documents/maxListLength".", or, for the
// list of a block a document names, "Block <block>'s number of entries of
// <key> ...". The error carries the caller's location.
std::optional<Error> checkListLength(const QORSettings& settings, std::string_view key, std::size_t count,
                                     std::optional<std::uint32_t> block = std::nullopt,
                                     std::source_location location = std::source_location::current());

}  // namespace qor::settings
