// The entries an archive of a scene holds ("archival/maxEntryCount", the
// most its load takes): the files of its resources beside its document and
// folders. What puts files into an archive (the host's buffers, a source
// set, the fonts of a typeface) keeps to the same budget, so that what is
// built is archived and loads again under the same settings.
#pragma once

#include <cstddef>
#include <optional>
#include <source_location>
#include <string_view>

#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"

namespace qor::settings {

// The entries a scene archive holds besides the files of its resources:
// its document and a folder for each kind of file ("application/",
// "audio/", "font/", "image/", "model/", "text/" and "video/" types).
inline constexpr std::size_t kArchiveEntriesBesideResources = 8;

// Nothing when an archive of `files` files with its document and folders
// keeps to "archival/maxEntryCount" (0 or less sets no limit), else
// "UTILS.SETTING_LIMIT_EXCEEDED": "<what> with a document and its folders
// <files + 8> is above the limit of <limit> set by "archival/maxEntryCount".".
std::optional<Error> checkArchivedFileCount(const QORSettings& settings, std::string_view what, std::size_t files,
                                            std::source_location location = std::source_location::current());

}  // namespace qor::settings
