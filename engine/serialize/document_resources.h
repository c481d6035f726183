// The resources a document carries or names: the URIs of blocks and fonts
// rendered against the document's location ("scene_root"), and the
// document's typefaces, written with the texts that use them and read back
// into the document typeface source.
#pragma once

#include <string>
#include <vector>

#include <cereal/archives/json.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/registry.h"
#include "engine/model/assets/asset_records.h"

namespace qor::editor::sceneio {

using ecs::Entity;

// Renders the resource URIs of `blocks` (and of their render blocks) and
// the font URIs of the document typefaces with "scene_root" set to the
// base of the document's location.
void rewriteUrisFromSource(core::ServiceRegistry& services, const std::vector<Entity>& blocks,
                           const std::string& source);

// The typeface assets that the texts of `blocks` name, in the order of the
// document typeface source.
std::vector<assets::AssetDefinition> typefacesOfTexts(core::ServiceRegistry& services,
                                                      const std::vector<Entity>& blocks);
// The same of `typefaces`, the typefaces of the document typeface source in
// its order (see documentTypefaces).
std::vector<assets::AssetDefinition> typefacesOfTexts(const ecs::Registry& registry, const std::vector<Entity>& blocks,
                                                      const std::vector<assets::AssetDefinition>& typefaces);
// The typefaces of the document typeface source, in its order (none
// without it).
std::vector<assets::AssetDefinition> documentTypefaces(core::ServiceRegistry& services);

void writeDocumentTypefaces(cereal::JSONOutputArchive& out, const std::vector<assets::AssetDefinition>& typefaces);

// The document's typefaces replace those of the previous one.
void replaceDocumentTypefaces(core::ServiceRegistry& services, const std::vector<assets::AssetDefinition>& typefaces);

// The document's typefaces join the source; a font it already holds under
// another URI is used under that URI by the texts of `order`, their runs
// included.
void mergeBlockSetTypefaces(core::ServiceRegistry& services, const std::vector<assets::AssetDefinition>& typefaces,
                            const std::vector<Entity>& order);

}  // namespace qor::editor::sceneio
