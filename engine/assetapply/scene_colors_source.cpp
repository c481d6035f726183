#include "engine/assetapply/scene_colors_source.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/assetapply/application_undo_step.h"
#include "engine/assetapply/color_asset_application.h"
#include "engine/assets/asset_page.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_fill_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"
#include "engine/utils/string_utils.h"

namespace qor::assetapply {

namespace {

using assets::AssetDefinition;

// Rounded half away from zero, reduced to its low eight bits.
unsigned byteOf(float value) { return static_cast<unsigned>(static_cast<std::int64_t>(std::lround(value)) & 0xFF); }

assets::AssetColor toAssetColor(const types::Color& color) {
  switch (color.colorSpace) {
    case types::ColorSpace::SpotColor:
      return assets::AssetSpotColor{color.spotColorName, color.externalReference, assets::AssetRGBColor{}};
    case types::ColorSpace::CMYK:
      return assets::AssetCMYKColor{color.components.x, color.components.y, color.components.z, color.components.w};
    default:
      return assets::AssetRGBColor{color.components.x, color.components.y, color.components.z};
  }
}

// The colour of the block's own FillColor and those of its fill block.
void appendFillColors(const ecs::Registry& registry, ecs::Entity block, std::vector<types::Color>& colors) {
  if (const auto* fillColor = registry.tryGet<types::FillColor>(block); fillColor != nullptr && fillColor->enabled) {
    colors.push_back(fillColor->value);
  }
  const auto* fill = registry.tryGet<designblocks::Fill>(block);
  if (fill == nullptr || !registry.valid(fill->value)) return;
  if (const auto* solid = registry.tryGet<designblocks::SolidColor>(fill->value)) colors.push_back(solid->value);
  if (const auto* props = registry.tryGet<designblocks::SolidColorFillProps>(fill->value)) {
    colors.push_back(props->color);
  }
  if (const auto* gradient = registry.tryGet<types::GradientBase>(fill->value)) {
    for (const auto& stop : gradient->colorStops) colors.push_back(stop.color);
  }
}

// The colours one block shows, in listing order: a text whose every run has
// its own colour lists those instead of its fill colours.
std::vector<types::Color> blockColors(const ecs::Registry& registry, ecs::Entity block) {
  std::vector<types::Color> colors;
  bool allRunsColored = false;
  if (const auto* text = registry.tryGet<designblocks::Text>(block)) {
    allRunsColored = !text->textRuns.empty();
    for (const auto& run : text->textRuns) {
      if (run.color) {
        colors.push_back(*run.color);
      } else {
        allRunsColored = false;
      }
    }
  }
  if (!allRunsColored) appendFillColors(registry, block, colors);
  if (const auto* stroke = registry.tryGet<types::Stroke>(block); stroke != nullptr && stroke->enabled) {
    colors.push_back(stroke->color);
  }
  if (const auto* shadow = registry.tryGet<types::DropShadow>(block); shadow != nullptr && shadow->enabled) {
    colors.push_back(shadow->color);
  }
  if (const auto* background = registry.tryGet<types::BackgroundColor>(block);
      background != nullptr && background->enabled) {
    colors.push_back(background->color);
  }
  return colors;
}

AssetDefinition colorDefinition(const std::string& key, const types::Color& color) {
  AssetDefinition definition;
  definition.id = key;
  definition.payload.edit().color = toAssetColor(color);
  definition.payload.edit().properties = std::vector<assets::AssetProperty>{assets::AssetColorProperty{"color", color, color}};
  return definition;
}

std::string lowerCased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The id's words (cut at spaces, lower-cased) must hold every requested tag
// unchanged, and every query word lower-cased within one of them.
bool matchesText(const std::string& id, const assets::FindAssetsQuery& query, const std::vector<std::string>& words) {
  std::unordered_set<std::string> idWords;
  utils::forEachSplit(id, ' ', [&](const std::string& piece) { idWords.insert(lowerCased(piece)); });
  for (const std::string& tag : query.tags) {
    if (!idWords.contains(tag)) return false;
  }
  if (query.query.empty()) return true;
  for (const std::string& word : words) {
    const std::string lower = lowerCased(word);
    bool found = false;
    for (const std::string& idWord : idWords) {
      if (idWord.find(lower) != std::string::npos) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

std::string colorKey(const types::Color& color) {
  const auto& c = color.components;
  switch (color.colorSpace) {
    case types::ColorSpace::SpotColor:
      return color.spotColorName;
    case types::ColorSpace::CMYK:
      return fmt::format("C {} M {} Y {} K {}", byteOf(c.x * 100.0f), byteOf(c.y * 100.0f), byteOf(c.z * 100.0f),
                         byteOf(c.w * 100.0f));
    default:
      return fmt::format("#{:02x}{:02x}{:02x}", byteOf(c.x * 255.0f), byteOf(c.y * 255.0f), byteOf(c.z * 255.0f));
  }
}

SceneColorsAssetSource::SceneColorsAssetSource(core::ServiceRegistry& services) : services_(services) {}

void SceneColorsAssetSource::update(const assets::SceneEntitiesService& scene) {
  definitions_.clear();
  activeAssets_.clear();
  const ecs::Entity root = designblocks::DesignBlockUtils::findRootScene(scene);
  if (root == ecs::nullEntity || !scene.registry.valid(root)) return;
  std::vector<ecs::Entity> blocks;
  designblocks::DesignBlockUtils::collectChildren(root, scene, true, false, blocks);
  std::unordered_set<std::string> seen;
  for (const ecs::Entity block : blocks) {
    const bool selected = scene.registry.allOf<selection::SelectedTag>(block);
    for (const types::Color& color : blockColors(scene.registry, block)) {
      std::string key = colorKey(color);
      if (seen.insert(key).second) definitions_.push_back(colorDefinition(key, color));
      bool& active = activeAssets_[key];
      active = active || selected;
    }
  }
}

const std::vector<AssetDefinition>& SceneColorsAssetSource::getAssetDefinitions(
    const assets::SceneEntitiesService& scene) {
  update(scene);
  return definitions_;
}

void SceneColorsAssetSource::findAssets(const assets::SceneEntitiesService& scene,
                                        const assets::FindAssetsQuery& query,
                                        const assets::FindAssetsCallback& callback) {
  update(scene);
  std::vector<std::string> words;
  if (auto matches = utils::findAllMatches(query.query, "\\w+"); matches.hasValue()) words = std::move(matches).value();
  assets::ActiveAssets active = activeAssets_;
  const assets::OrderedAssets ordered = assets::sortAssets(definitions_, query, active);
  if (ordered.empty() && !definitions_.empty()) return callback(makeError(ErrorId::ASSET_SORT_KEY_MISSING));
  callback(assets::pageOfMatches(
      ordered, query, [&](const AssetDefinition& definition) { return matchesText(definition.id, query, words); },
      [&](const AssetDefinition& definition) {
        assets::FindAssetResult result;
        result.id = definition.id;
        result.payload = definition.payload;
        result.locale = query.locale;
        result.label = definition.id;
        result.active = activeAssets_[definition.id];
        result.sourceId = std::string(sceneColorsSourceId);
        result.credits = getCredits();
        result.license = getLicense();
        return result;
      }));
}

void SceneColorsAssetSource::fetchAsset(const assets::SceneEntitiesService& /*scene*/, const std::string& assetId,
                                        const std::optional<std::string>& locale,
                                        const assets::FetchAssetCallback& callback) {
  for (const AssetDefinition& definition : definitions_) {
    if (definition.id != assetId) continue;
    assets::FindAssetResult result;
    result.id = definition.id;
    result.groups = definition.groups;
    result.meta = definition.meta;
    result.payload = definition.payload;
    result.utm = definition.utm;
    result.locale = locale.value_or(std::string());
    result.sourceId = std::string(sceneColorsSourceId);
    result.credits = assets::resolveCredits(definition, *this);
    result.license = assets::resolveLicense(definition, *this);
    return callback(std::optional<assets::FindAssetResult>(std::move(result)));
  }
  callback(std::optional<assets::FindAssetResult>());
}

void SceneColorsAssetSource::getGroups(const assets::GetGroupsCallback& callback) {
  callback(std::vector<std::string>());
}

void SceneColorsAssetSource::applyAsset(assets::SceneEntitiesService& scene, const assets::FindAssetResult& asset,
                                        const assets::ApplyAssetCallback& callback) {
  std::vector<ecs::Entity> targets;
  for (const ecs::Entity e :
       scene.registry.view<selection::SelectedTag>(ecs::exclude<designblocks::HiddenTag>)) {
    targets.push_back(e);
  }
  if (targets.empty()) return callback(makeError(ErrorId::ASSET_NO_SELECTION));
  std::uint32_t painted = 0;
  std::optional<Error> firstError;
  for (const ecs::Entity block : targets) {
    Result<void> result = applyColorAssetToEntity(scene, asset, block);
    if (result.hasValue()) {
      ++painted;
    } else if (!firstError) {
      firstError = result.error();
    }
  }
  // A selection of which no block took the colour is an error, not a count
  // of nothing.
  if (painted == 0) return callback(*firstError);
  recordApplicationUndoStep(services_);
  callback(painted);
}

void SceneColorsAssetSource::applyAssetToBlock(assets::SceneEntitiesService& scene,
                                               const assets::FindAssetResult& asset, assets::Block block,
                                               const assets::ApplyAssetToBlockCallback& callback) {
  const auto entity = static_cast<ecs::Entity>(block);
  if (!scene.registry.valid(entity)) return callback(makeError(ErrorId::ASSET_TARGET_BLOCK_NOT_VALID));
  Result<void> result = applyColorAssetToEntity(scene, asset, entity);
  if (result.hasValue()) recordApplicationUndoStep(services_);
  callback(result);
}

}  // namespace qor::assetapply
