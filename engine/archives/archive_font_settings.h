// The three font settings a scene archive carries ("defaultEmojiFontFileUri",
// "defaultFontFileUri", "fallbackFontUri"): written with archive paths for
// the moment a scene is serialised and put back afterwards, and pointed at
// the extracted fonts when a scene archive loads. Blocks archives leave them
// alone.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/core/core_fwd.h"

namespace qor::scene::archival {

// Writes the value into the font setting named by its key path and
// announces the settings' change (the settings record is made when there is
// none). Keys other than the three are ignored.
void writeFontSetting(core::ServiceRegistry& services, const std::string& keyPath, const std::string& value);

// Points each font setting whose value names an entry ("{{scene_root}}/P",
// "/P" or P for the entry P) at that entry's buffer: `resourceUriByKey` maps
// "/" followed by an entry name to the buffer's URI.
void remapFontSettings(core::ServiceRegistry& services,
                       const std::unordered_map<std::string, std::string>& resourceUriByKey);

}  // namespace qor::scene::archival
