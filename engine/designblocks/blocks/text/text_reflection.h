// Reflection record of the text block's props component (Text), with the
// enumerations its members hold.
#pragma once

namespace qor::designblocks {

// Registers Text under "qor/designblocks/Text" with its per-component
// functions, its base and its members in a fixed order; running it again
// replaces the entries in place.
void registerTextReflection();

}  // namespace qor::designblocks
