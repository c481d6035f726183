#include "engine/designblocks/registration/string_budgets.h"

#include <array>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "engine/designblocks/blocks/shapes/cutout_paths.h"
#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"

namespace qor::designblocks {

namespace {

using ecs::Entity;
using ecs::Registry;

// The string `member` of component `C` of a block, or null.
template <typename C, std::string C::*member>
const std::string* memberOf(const Registry& registry, Entity block) {
  const C* component = registry.tryGet<C>(block);
  return component != nullptr ? &(component->*member) : nullptr;
}

// Text and caption blocks share their props: a key of each reads them only
// on its own kind of block.
template <std::string Text::*member, bool caption>
const std::string* textMember(const Registry& registry, Entity block) {
  if (registry.allOf<Caption>(block) != caption) return nullptr;
  return memberOf<Text, member>(registry, block);
}

struct BudgetedString {
  std::string_view key;
  StringKind kind;
  const std::string* (*read)(const Registry&, Entity);
};

const std::array<BudgetedString, 24> kStrings{{
    {"audio/fileURI", StringKind::Uri, &memberOf<Audio, &Audio::fileURI>},
    {"text/fontFileUri", StringKind::Uri, &textMember<&Text::fontFileUri, false>},
    {"caption/fontFileUri", StringKind::Uri, &textMember<&Text::fontFileUri, true>},
    {"effect/lut_filter/lutFileURI", StringKind::Uri, &memberOf<LUTFilter, &LUTFilter::lutFileURI>},
    {"fill/image/imageFileURI", StringKind::Uri, &memberOf<ImageFill, &ImageFill::imageFileURI>},
    {"fill/image/previewFileURI", StringKind::Uri, &memberOf<ImageFill, &ImageFill::previewFileURI>},
    {"fill/video/fileURI", StringKind::Uri, &memberOf<VideoFill, &VideoFill::fileURI>},
    {"text/text", StringKind::Text, &textMember<&Text::text, false>},
    {"caption/text", StringKind::Text, &textMember<&Text::text, true>},
    {"page/titleTemplate", StringKind::Template, &memberOf<Page, &Page::titleTemplate>},
    {"name", StringKind::Name, &memberOf<CommonDesignBlockProps, &CommonDesignBlockProps::name>},
    // Written by setKind and setTextOnPath, which name them so.
    {"kind", StringKind::Name, &memberOf<DesignBlockKind, &DesignBlockKind::value>},
    {"text/typeface", StringKind::Name, &textMember<&Text::typeface, false>},
    {"caption/typeface", StringKind::Name, &textMember<&Text::typeface, true>},
    {"text/externalReference", StringKind::Name, &textMember<&Text::externalReference, false>},
    {"caption/externalReference", StringKind::Name, &textMember<&Text::externalReference, true>},
    {"text/pathExternalRef", StringKind::Name, &textMember<&Text::pathExternalRef, false>},
    {"caption/pathExternalRef", StringKind::Name, &textMember<&Text::pathExternalRef, true>},
    {"fill/image/externalReference", StringKind::Name, &memberOf<ImageFill, &ImageFill::externalReference>},
    {"scene/pageFormatId", StringKind::Name, &memberOf<SceneProps, &SceneProps::pageFormatId>},
    {"effect/lut_filter/filterId", StringKind::Name, &memberOf<LUTFilter, &LUTFilter::filterId>},
    {"shape/vector_path/path", StringKind::Path, &memberOf<VectorPath, &VectorPath::path>},
    {"cutout/path", StringKind::Path, &memberOf<Cutout, &Cutout::path>},
    {"text/baselinePath", StringKind::Path,
     [](const Registry& registry, Entity block) -> const std::string* {
       const Text* text = registry.tryGet<Text>(block);
       return text != nullptr && text->baselinePath ? &*text->baselinePath : nullptr;
     }},
}};

// The source sets, whose every source names a URI.
struct BudgetedSourceSet {
  std::string_view key;
  const types::SourceSet* (*read)(const Registry&, Entity);
};

template <typename C>
const types::SourceSet* sourceSetOf(const Registry& registry, Entity block) {
  const C* component = registry.tryGet<C>(block);
  return component != nullptr ? &component->sourceSet : nullptr;
}

const std::array<BudgetedSourceSet, 2> kSourceSets{{
    {"fill/image/sourceSet", &sourceSetOf<ImageFill>},
    {"fill/video/sourceSet", &sourceSetOf<VideoFill>},
}};

}  // namespace

std::optional<StringKind> stringKindOf(std::string_view key) {
  for (const BudgetedString& string : kStrings) {
    if (string.key == key) return string.kind;
  }
  for (const BudgetedSourceSet& set : kSourceSets) {
    if (set.key == key) return StringKind::Uri;
  }
  return std::nullopt;
}

namespace {

std::optional<Error> checkKindBudget(const settings::QORSettings& settings, StringKind kind, std::string_view what,
                                     std::string_view value) {
  const auto length = static_cast<std::int64_t>(value.size());
  const auto limit = [&](int setting, std::string_view keyPath) {
    return settings::checkSettingLimit(setting, keyPath, fmt::format("{} length", what), length);
  };
  switch (kind) {
    case StringKind::Uri: return settings::checkUriLength(settings, value);
    case StringKind::Text: return settings::checkTextLength(settings, value.size());
    case StringKind::Template: return limit(settings.text.maxTemplateLength, "text/maxTemplateLength");
    case StringKind::Name: return limit(settings.text.maxNameLength, "text/maxNameLength");
    case StringKind::Path: return limit(settings.shapes.maxPathLength, "shapes/maxPathLength");
  }
  return std::nullopt;
}

}  // namespace

std::optional<Error> checkStringBudget(const settings::QORSettings& settings, StringKind kind, std::string_view what,
                                       std::string_view value) {
  if (auto refused = checkKindBudget(settings, kind, what, value)) return refused;
  return settings::checkWrittenLength(settings, what, value);
}


std::optional<Error> checkStoredString(const settings::QORSettings& settings, std::string_view key,
                                       std::string_view value) {
  if (auto refused = checkStoredText(key, value)) return refused;
  const auto kind = stringKindOf(key);
  if (!kind) return std::nullopt;
  return checkStringBudget(settings, *kind, key, value);
}

std::optional<Error> checkMetadataBudget(const settings::QORSettings& settings, std::string_view key,
                                         std::string_view value) {
  if (auto refused = checkStringBudget(settings, StringKind::Name, "metadata key", key)) return refused;
  return checkStringBudget(settings, StringKind::Text, "metadata value", value);
}

std::optional<Error> checkStoredTypeface(const settings::QORSettings& settings, const assets::Typeface& typeface) {
  if (auto refused = checkStoredString(settings, "text/typeface", typeface.name)) return refused;
  for (const assets::Font& font : typeface.fonts) {
    if (auto refused = checkStoredText("font uri", font.uri)) return refused;
    if (auto refused = checkStringBudget(settings, StringKind::Uri, "font uri", font.uri)) return refused;
    if (auto refused = checkStoredText("font subFamily", font.subFamily)) return refused;
    if (auto refused = checkStringBudget(settings, StringKind::Name, "font subFamily", font.subFamily)) return refused;
  }
  return std::nullopt;
}

std::optional<Error> checkLoadedStrings(const Registry& registry, std::span<const Entity> blocks,
                                        const settings::QORSettings& settings) {
  for (const Entity block : blocks) {
    if (const auto* metadata = registry.tryGet<DesignBlockMetadata>(block)) {
      for (const auto& [key, value] : metadata->value) {
        if (auto refused = checkMetadataBudget(settings, key, value)) return refused;
      }
    }
    for (const BudgetedString& string : kStrings) {
      const std::string* value = string.read(registry, block);
      if (value == nullptr) continue;
      if (auto refused = checkStringBudget(settings, string.kind, string.key, *value)) return refused;
    }
    for (const BudgetedSourceSet& set : kSourceSets) {
      const types::SourceSet* sources = set.read(registry, block);
      if (sources == nullptr) continue;
      for (const types::Source& source : *sources) {
        if (auto refused = checkStringBudget(settings, StringKind::Uri, set.key, source.uri)) return refused;
      }
    }
  }
  return std::nullopt;
}

}  // namespace qor::designblocks
