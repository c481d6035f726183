/*
 * Carries what a document holds beside its blocks between the engine and JSON. A save copies the
 * engine's records with keepDocumentRecords, and the write functions work from that copy alone. A
 * load goes in two stages: readDocumentState fills a SceneDocumentState and throws LoadFailure on
 * a refusal without having changed the engine's records, then mergeSpotColors and
 * applyTemplateStringsAndSettings bring the state in. The header's version decides which members
 * are read, and `applyDocumentState` whether the document's cut-out colours, variables and
 * settings are wanted.
 */
#include "engine/serialize/document_state.h"

#include <algorithm>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/serialize/asset_definition_json.h"
#include "engine/serialize/document_json.h"
#include "engine/serialize/document_list_budgets.h"
#include "engine/serialize/document_parse.h"
#include "engine/serialize/document_resources.h"
#include "engine/serialize/legacy_records.h"
#include "engine/settings/list_length_limit.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_document.h"
#include "engine/text/template_strings_service.h"
#include "engine/types/json_fields.h"

namespace qor::editor::sceneio {

using namespace types::jsonfields;

namespace {

// The template variables of the engine, sorted by name.
std::vector<std::pair<std::string, std::string>> templateVariables(core::ServiceRegistry& services) {
  std::vector<std::pair<std::string, std::string>> out;
  auto* templates = services.getService<templates::TemplateStringsService>();
  if (templates == nullptr) return out;
  for (const std::string& name : templates->findAllVariables()) {
    Result<std::string> value = templates->getVariable(name);
    // A variable whose value cannot be had is left out instead of failing the save.
    if (value.hasValue()) out.emplace_back(name, std::move(value).value());
  }
  // Pairs compare by name first, so the same variables give the same JSON whatever order the
  // service lists them in.
  std::sort(out.begin(), out.end());
  return out;
}

void readTemplateStrings(cereal::JSONInputArchive& archive, std::vector<std::pair<std::string, std::string>>& out) {
  readNode(archive, "templateStrings", [&] {
    readVersion(archive);
    readArray(archive, "variables", [&](std::size_t) {
      readElement(archive, [&] {
        // Two named locals fix the order of the reads; as arguments of a single call they could be
        // evaluated in either order.
        std::string key = readString(archive, "key");
        std::string value = readString(archive, "value");
        out.emplace_back(std::move(key), std::move(value));
      });
    });
  });
}

}  // namespace

KeptDocumentRecords keepDocumentRecords(core::ServiceRegistry& services) {
  const auto* spots = services.getService<scene::SpotColorRegistry>();
  const auto* cutouts = services.getService<scene::CutoutSpotColorRegistry>();
  // The records are copies, so later changes in the engine do not reach a save under way. A
  // missing registry gives an empty record, and without the main service `settings` stays empty
  // and writeSettings writes no node.
  KeptDocumentRecords records{spots ? *spots : scene::SpotColorRegistry{},
                              cutouts ? *cutouts : scene::CutoutSpotColorRegistry{}, documentTypefaces(services),
                              templateVariables(services), std::nullopt};
  if (auto* main = services.getService<entities::MainEntitiesService>()) {
    records.settings = getSingletonComponent<settings::QORSettings>(main->registry);
  }
  return records;
}

void writeSpotColors(cereal::JSONOutputArchive& out, const KeptDocumentRecords& records) {
  out(cereal::make_nvp("spotColors", records.spotColors));
  out(cereal::make_nvp("cutoutSpotColors", records.cutoutColors));
}

void writeTemplateStrings(cereal::JSONOutputArchive& out, const KeptDocumentRecords& records) {
  writeNode(out, "templateStrings", [&] {
    writeVersion(out, 1);
    writeArray(out, "variables", [&] {
      for (const auto& [key, value] : records.templateVariables) {
        writeElement(out, [&] {
          writeString(out, "key", key);
          writeString(out, "value", value);
        });
      }
    });
  });
}

void writeSettings(cereal::JSONOutputArchive& out, const KeptDocumentRecords& records) {
  if (!records.settings) return;
  writeNode(out, "settings", [&] {
    Result<void> saved = settings::save(out, *records.settings);
    // The callback has no result to return, so a failed save leaves as LoadFailure, on the writing
    // side too.
    if (!saved) throw LoadFailure{saved.error()};
  });
}

void readDocumentState(core::ServiceRegistry& services, cereal::JSONInputArchive& in, const SceneHeader& header,
                       bool applyDocumentState, SceneDocumentState& state) {
  // These are the engine's settings, not the document's, which go into `state`: a document cannot
  // raise the limits it is read under.
  const settings::QORSettings& limits = serialize::documentSettings(services);
  // The members grew with the version. With `applyDocumentState`, 1.7.0 gives spot colours only,
  // 1.8.0 adds typefaces, and 1.9.0 adds cut-out colours, variables and settings. Without it,
  // 1.9.0 still gives just spot colours and typefaces.
  if (header.atLeast(1, 7, 0)) {
    state.spotColors.emplace();
    in(cereal::make_nvp("spotColors", *state.spotColors));
    // They join the engine's (and a scene's load names the cut-out colours).
    if (const auto* held = services.getService<scene::SpotColorRegistry>()) {
      // The flag counts both cut contour names even where the document lacks them, because
      // mergeSpotColors will add them; the refusal has to come before the registry grows.
      if (auto refused = serialize::checkSpotColorCount(limits, *held, *state.spotColors, applyDocumentState)) {
        throw LoadFailure{std::move(*refused)};
      }
    }
    if (applyDocumentState && header.atLeast(1, 9, 0)) {
      state.cutoutColors.emplace();
      in(cereal::make_nvp("cutoutSpotColors", *state.cutoutColors));
    }
  }
  if (applyDocumentState && header.atLeast(1, 9, 0)) {
    state.templateStrings.emplace();
    readTemplateStrings(in, *state.templateStrings);
    if (auto refused = settings::checkListLength(limits, settings::kVariablesList, state.templateStrings->size())) {
      throw LoadFailure{std::move(*refused)};
    }
    if (auto* main = services.getService<entities::MainEntitiesService>()) {
      // A variable's value is shown as text: it keeps to the text limit.
      for (const auto& [name, value] : *state.templateStrings) {
        // The length is that of the value in bytes, and each value is held to the limit by itself.
        if (auto refused = settings::checkTextLength(settings::getSettings(main->registry), value.size())) {
          throw LoadFailure{std::move(*refused)};
        }
      }
      // The document's settings are loaded over a copy of the engine's, so a load that fails
      // partway leaves the live record as it was.
      state.settings = getSingletonComponent<settings::QORSettings>(main->registry);
      readNode(in, "settings", [&] {
        Result<void> loaded = settings::load(in, *state.settings);
        if (!loaded) throw LoadFailure{invalidScene(loaded.error().getMessage())};
      });
    }
  }
  if (header.atLeast(1, 8, 0)) {
    state.typefaces = serialize::loadAssetDefinitions(in, "documentTypefaces");
    if (auto refused = serialize::checkTypefaceLists(limits, *state.typefaces)) throw LoadFailure{std::move(*refused)};
  }
  // From 1.2.0 up to, but not including, 1.6.0; nothing that is read here goes into `state`.
  if (header.atLeast(1, 2, 0) && header.below(1, 6, 0)) readOverLegacyImageAssets(in);
}

void mergeSpotColors(core::ServiceRegistry& services, const SceneDocumentState& state, bool applyDocumentState) {
  if (auto* spots = services.getService<scene::SpotColorRegistry>(); spots && state.spotColors) {
    for (const auto& [name, color] : state.spotColors->colors) {
      // A name the engine already holds keeps the engine's colour, and the document's is dropped.
      if (spots->colors.contains(name)) continue;
      spots->colors.emplace(name, color);
    }
    if (applyDocumentState) {
      // These two names are the exception to that rule: they are set even where the engine holds
      // them, from the document's colour or, without one, from full magenta.
      for (const char* name : {"CutContour", "PerfCutContour"}) {
        const auto it = state.spotColors->colors.find(name);
        scene::SpotColorApproximation value =
            it != state.spotColors->colors.end()
                ? it->second
                : scene::SpotColorApproximation{types::RGBColor{1.0f, 0.0f, 1.0f}, types::CMYKColor{0.0f, 1.0f, 0.0f, 0.0f}};
        // An approximation the document's colour lacks is not set: a colour with only RGB values
        // leaves the CMYK ones alone.
        if (value.rgb) spots->setRGBApproximation(name, *value.rgb);
        if (value.cmyk) spots->setCMYKApproximation(name, *value.cmyk);
      }
    }
  }
  if (auto* cutouts = services.getService<scene::CutoutSpotColorRegistry>(); cutouts && state.cutoutColors) {
    for (const auto type : {types::CutoutType::Solid, types::CutoutType::Dashed}) {
      // Only types the document names are changed; the others keep the engine's colour.
      if (state.cutoutColors->spotColorPerType.contains(type)) {
        cutouts->setSpotColorForType(type, state.cutoutColors->getSpotColorForType(type));
      }
    }
  }
}

void applyTemplateStringsAndSettings(core::ServiceRegistry& services, const SceneDocumentState& state) {
  auto* templateStrings = services.getService<templates::TemplateStringsService>();
  if (state.templateStrings && templateStrings != nullptr) {
    // Variables the document does not name are left in place, so its values join or replace the
    // engine's one by one.
    for (const auto& [name, value] : *state.templateStrings) templateStrings->setVariable(name, value);
  }
  auto* main = services.getService<entities::MainEntitiesService>();
  if (state.settings && main) {
    auto& record = getSingletonComponent<settings::QORSettings>(main->registry);
    // The assignment goes through a plain reference, which the registry does not see; the empty
    // patch below is what reports the change.
    record = *state.settings;
    const auto* storage = main->registry.findStorage<settings::QORSettings>();
    // getSingletonComponent has just returned a record, so the storage exists and is not empty.
    // With one record, size() is 1 and the entity at index 0 is patched.
    main->registry.patch<settings::QORSettings>(storage->at(storage->size() - 1), [](auto&) {});
  }
}

}  // namespace qor::editor::sceneio
