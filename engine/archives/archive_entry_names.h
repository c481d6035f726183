// The names under which resources go into an archive: a folder named after
// the resource's MIME type ("images/", "fonts/", ...), a decimal hash of its
// URI and the canonical extension of the type. A resource of no known type
// is named by the hash alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/core_fwd.h"
#include "engine/types/mime_type.h"
#include "engine/types/uri.h"

namespace qor::scene::archival {

inline constexpr std::string_view kSceneRootPrefix = "{{scene_root}}/";

// A fixed 64-bit hash of the text (FNV-1a), the same in every build.
std::uint64_t hashUriText(std::string_view text);

// The folder and extension of a type: "images/" and ".png" for image/png;
// the extension never carries the "*" some table rows store. Empty for a
// type without a row.
std::string typeFolder(types::MimeType type);
std::string typeSuffix(types::MimeType type);

// The entry name of the direct save: the type of the lower-cased extension
// of the path's last segment, else the type the resource registry detected
// for the URI (only when it already holds an entry), then folder, decimal
// hash of the URI's text and suffix; "{{scene_root}}/" first when asked.
std::string buildResourceEntryName(core::ServiceRegistry& services, const types::URI& uri, bool withSceneRootPrefix);

// The archive path of the archival service, always with "{{scene_root}}/":
// the type of the lower-cased extension of the whole path; a resource whose
// bytes are still arriving goes to "videos/" with the URI's own extension;
// else the detected type when the extension gives none. Asking the resource
// registry starts loading a resource it does not hold. A text that is no
// URI is named by its hash alone.
std::string buildArchivePath(core::ServiceRegistry& services, const std::string& uri);

}  // namespace qor::scene::archival
