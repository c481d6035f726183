#include "engine/designblocks/registration/string_budgets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <utility>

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
#include "engine/settings/list_length_limit.h"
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

// The longest string `member` of any component `C` of the registry.
template <typename C, std::string C::*member>
std::size_t longestOf(const Registry& registry) {
  const ecs::Storage<C>* storage = registry.findStorage<C>();
  std::size_t longest = 0;
  if (storage == nullptr) return longest;
  for (std::size_t pos = 0; pos < storage->size(); ++pos) {
    longest = std::max(longest, (storage->valueRef(pos).*member).size());
  }
  return longest;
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
  // The longest of these strings held by any block of the registry (text
  // and caption blocks' alike).
  std::size_t (*longest)(const Registry&);
};

template <typename C, std::string C::*member>
constexpr BudgetedString budgeted(std::string_view key, StringKind kind) {
  return {key, kind, &memberOf<C, member>, &longestOf<C, member>};
}
template <std::string Text::*member, bool caption>
constexpr BudgetedString budgetedText(std::string_view key, StringKind kind) {
  return {key, kind, &textMember<member, caption>, &longestOf<Text, member>};
}

const std::array<BudgetedString, 24> kStrings{{
    budgeted<Audio, &Audio::fileURI>("audio/fileURI", StringKind::Uri),
    budgetedText<&Text::fontFileUri, false>("text/fontFileUri", StringKind::Uri),
    budgetedText<&Text::fontFileUri, true>("caption/fontFileUri", StringKind::Uri),
    budgeted<LUTFilter, &LUTFilter::lutFileURI>("effect/lut_filter/lutFileURI", StringKind::Uri),
    budgeted<ImageFill, &ImageFill::imageFileURI>("fill/image/imageFileURI", StringKind::Uri),
    budgeted<ImageFill, &ImageFill::previewFileURI>("fill/image/previewFileURI", StringKind::Uri),
    budgeted<VideoFill, &VideoFill::fileURI>("fill/video/fileURI", StringKind::Uri),
    budgetedText<&Text::text, false>("text/text", StringKind::Text),
    budgetedText<&Text::text, true>("caption/text", StringKind::Text),
    budgeted<Page, &Page::titleTemplate>("page/titleTemplate", StringKind::Template),
    budgeted<CommonDesignBlockProps, &CommonDesignBlockProps::name>("name", StringKind::Name),
    // Written by setKind and setTextOnPath, which name them so.
    budgeted<DesignBlockKind, &DesignBlockKind::value>("kind", StringKind::Name),
    budgetedText<&Text::typeface, false>("text/typeface", StringKind::Name),
    budgetedText<&Text::typeface, true>("caption/typeface", StringKind::Name),
    budgetedText<&Text::externalReference, false>("text/externalReference", StringKind::Name),
    budgetedText<&Text::externalReference, true>("caption/externalReference", StringKind::Name),
    budgetedText<&Text::pathExternalRef, false>("text/pathExternalRef", StringKind::Name),
    budgetedText<&Text::pathExternalRef, true>("caption/pathExternalRef", StringKind::Name),
    budgeted<ImageFill, &ImageFill::externalReference>("fill/image/externalReference", StringKind::Name),
    budgeted<SceneProps, &SceneProps::pageFormatId>("scene/pageFormatId", StringKind::Name),
    budgeted<LUTFilter, &LUTFilter::filterId>("effect/lut_filter/filterId", StringKind::Name),
    budgeted<VectorPath, &VectorPath::path>("shape/vector_path/path", StringKind::Path),
    budgeted<Cutout, &Cutout::path>("cutout/path", StringKind::Path),
    {"text/baselinePath", StringKind::Path,
     [](const Registry& registry, Entity block) -> const std::string* {
       const Text* text = registry.tryGet<Text>(block);
       return text != nullptr && text->baselinePath ? &*text->baselinePath : nullptr;
     },
     [](const Registry& registry) {
       const ecs::Storage<Text>* texts = registry.findStorage<Text>();
       std::size_t longest = 0;
       for (std::size_t pos = 0; texts != nullptr && pos < texts->size(); ++pos) {
         const auto& path = texts->valueRef(pos).baselinePath;
         if (path) longest = std::max(longest, path->size());
       }
       return longest;
     }},
}};

// The source sets, whose every source names a URI.
struct BudgetedSourceSet {
  std::string_view key;
  const types::SourceSet* (*read)(const Registry&, Entity);
  // The longest URI of any source of these sets in the registry.
  std::size_t (*longest)(const Registry&);
};

template <typename C>
const types::SourceSet* sourceSetOf(const Registry& registry, Entity block) {
  const C* component = registry.tryGet<C>(block);
  return component != nullptr ? &component->sourceSet : nullptr;
}

template <typename C>
std::size_t longestSourceOf(const Registry& registry) {
  const ecs::Storage<C>* storage = registry.findStorage<C>();
  std::size_t longest = 0;
  for (std::size_t pos = 0; storage != nullptr && pos < storage->size(); ++pos) {
    for (const types::Source& source : storage->valueRef(pos).sourceSet) longest = std::max(longest, source.uri.size());
  }
  return longest;
}

const std::array<BudgetedSourceSet, 2> kSourceSets{{
    {"fill/image/sourceSet", &sourceSetOf<ImageFill>, &longestSourceOf<ImageFill>},
    {"fill/video/sourceSet", &sourceSetOf<VideoFill>, &longestSourceOf<VideoFill>},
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

// A limit of a setting as a length: 0 or less sets none.
std::size_t lengthLimit(int setting) {
  return setting > 0 ? static_cast<std::size_t>(setting) : std::numeric_limits<std::size_t>::max();
}

// The length up to which a string of `kind` keeps to its budget whatever
// its bytes: within its kind's limit, and short enough that no escaping
// takes it past the longest token a load takes (each byte is written as
// at most six).
std::size_t surelyWithinBudget(const settings::QORSettings& settings, StringKind kind) {
  const std::size_t written = settings::jsonLimits(settings).maxTokenLength / 6;
  switch (kind) {
    case StringKind::Uri: return std::min(written, settings::uriLengthLimit(settings));
    case StringKind::Text: return std::min(written, lengthLimit(settings.text.maxLength));
    case StringKind::Template: return std::min(written, lengthLimit(settings.text.maxTemplateLength));
    case StringKind::Name: return std::min(written, lengthLimit(settings.text.maxNameLength));
    case StringKind::Path: return std::min(written, lengthLimit(settings.shapes.maxPathLength));
  }
  return 0;
}

// Whether every string the check reads, in every block of the registry, is
// that short: one pass over each storage in place of a look-up of each
// string of each block. Where one is longer, the blocks are checked one by
// one, so that the refusal names the first string beyond its budget.
bool allSurelyWithinBudget(const Registry& registry, const settings::QORSettings& settings) {
  for (auto string = kStrings.begin(); string != kStrings.end(); ++string) {
    // A text's and a caption's key read the same strings: they are
    // measured once.
    const bool measured = std::any_of(kStrings.begin(), string, [&](const BudgetedString& earlier) {
      return earlier.longest == string->longest && earlier.kind == string->kind;
    });
    if (!measured && string->longest(registry) > surelyWithinBudget(settings, string->kind)) return false;
  }
  for (const BudgetedSourceSet& set : kSourceSets) {
    if (set.longest(registry) > surelyWithinBudget(settings, StringKind::Uri)) return false;
  }
  const ecs::Storage<DesignBlockMetadata>* metadata = registry.findStorage<DesignBlockMetadata>();
  const std::size_t name = surelyWithinBudget(settings, StringKind::Name);
  const std::size_t text = surelyWithinBudget(settings, StringKind::Text);
  for (std::size_t pos = 0; metadata != nullptr && pos < metadata->size(); ++pos) {
    for (const auto& [key, value] : metadata->valueRef(pos).value) {
      if (key.size() > name || value.size() > text) return false;
    }
  }
  return true;
}

// Whether the blocks are most of the registry's (every block has common
// props), so that a pass over whole storages costs no more than the blocks'
// own look-ups: a few blocks put into a large scene are checked one by one.
bool nearlyAllBlocks(const Registry& registry, std::span<const Entity> blocks) {
  const ecs::Storage<CommonDesignBlockProps>* common = registry.findStorage<CommonDesignBlockProps>();
  return common == nullptr || common->size() <= 2 * blocks.size();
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
  if (auto refused = settings::checkListLength(settings, settings::kTypefaceFontsList, typeface.fonts.size())) {
    return refused;
  }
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
  if (nearlyAllBlocks(registry, blocks) && allSurelyWithinBudget(registry, settings)) return std::nullopt;
  for (const Entity block : blocks) {
    if (const auto* metadata = std::as_const(registry).tryGet<DesignBlockMetadata>(block)) {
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
