// The records of a scene document that belong to the engine rather than to
// its blocks: spot colours and cut-out colours, template strings and
// settings. Written from the engine's services; read on the side before the
// scene is replaced, then merged into (or, with `applyDocumentState`, made)
// the engine's.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <cereal/archives/json.hpp>

#include "engine/core/core_fwd.h"
#include "engine/model/assets/asset_records.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/serialize/scene_header.h"
#include "engine/serialize/spot_color_registry.h"

namespace qor::serialize {

struct KeptDocumentRecords {
  scene::SpotColorRegistry spotColors;
  scene::CutoutSpotColorRegistry cutoutColors;
  // The typefaces of the document typeface source, in its order.
  std::vector<assets::AssetDefinition> typefaces;
  // Sorted by name: the service keeps no order, and a saved document
  // should not change from one save to the next.
  std::vector<std::pair<std::string, std::string>> templateVariables;
  // None without the main entities.
  std::optional<settings::QORSettings> settings;
};

}  // namespace qor::serialize

namespace qor::editor::sceneio {

using serialize::KeptDocumentRecords;

// The engine's records now: spot colours (an empty registry and the default
// cut-out colours without their services), typefaces, template variables
// (none without template strings) and settings.
KeptDocumentRecords keepDocumentRecords(core::ServiceRegistry& services);

// The records of a scene document that change engine state, read on the
// side before the scene is replaced.
struct SceneDocumentState {
  std::optional<scene::SpotColorRegistry> spotColors;
  std::optional<scene::CutoutSpotColorRegistry> cutoutColors;
  std::optional<std::vector<std::pair<std::string, std::string>>> templateStrings;
  std::optional<settings::QORSettings> settings;
  std::optional<std::vector<assets::AssetDefinition>> typefaces;
};

// The spot colours and cut-out colours of the engine (an empty and a
// default registry without them).
void writeSpotColors(cereal::JSONOutputArchive& out, const KeptDocumentRecords& records);

void writeTemplateStrings(cereal::JSONOutputArchive& out, const KeptDocumentRecords& records);

// The settings under "settings" (nothing without them).
void writeSettings(cereal::JSONOutputArchive& out, const KeptDocumentRecords& records);

// Reads the records that change engine state: spot colours, and with
// `applyDocumentState` the cut-out colours, template strings and settings;
// the document's typefaces. The image assets of documents from 1.2.0 to
// before 1.6.0 are read over: their images are the fills' own.
void readDocumentState(core::ServiceRegistry& services, cereal::JSONInputArchive& in, const SceneHeader& header,
                       bool applyDocumentState, SceneDocumentState& state);

// The document's spot colours join the engine's (a name the engine has
// keeps its colour); with `applyDocumentState` the document sets the two
// cut-out colours (magenta when it lacks them) and the colour of each kind
// of cut-out line it names.
void mergeSpotColors(core::ServiceRegistry& services, const SceneDocumentState& state, bool applyDocumentState);

// The template strings and the settings of the document replace the
// engine's.
void applyTemplateStringsAndSettings(core::ServiceRegistry& services, const SceneDocumentState& state);

}  // namespace qor::editor::sceneio
