// The budget of every string a block keeps: each string member of the
// block components has a kind, and each kind a limit held by a setting, in
// UTF-8 bytes (0 or less: no limit):
//
//   URI       file and font URIs, the     "web/maxUriLength"
//             URIs of source sets
//   text      a text's or caption's text  "text/maxLength"
//   template  a page's title template     "text/maxTemplateLength"
//   name      names, kinds, typefaces,    "text/maxNameLength"
//             page formats, references
//   path      SVG path data of shapes     "shapes/maxPathLength"
//             and cut-outs
//
// and a block's metadata keys are names, its values texts.
//
// The setters of these strings check them here before they write, and so
// does every document door before a loaded block is kept, so that a string
// too long for its budget never reaches the systems that walk it in every
// update.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/model/assets/asset_records.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/result/error.h"

namespace qor::designblocks {

enum class StringKind { Uri, Text, Template, Name, Path };

// The kind of the string that property `key` holds (of each of its sources
// for a source set; "kind" and "text/baselinePath" name the strings that
// setKind and setTextOnPath write); nothing for a key that holds no string
// of a block.
std::optional<StringKind> stringKindOf(std::string_view key);

// Nothing when `value` keeps to the budget of `kind`, else the refusal
// naming `what` (a key, or what else the string is): "UTILS.URI_PARSE_FAILED"
// for a URI longer than "web/maxUriLength" (as every URI the engine is given),
// "UTILS.SETTING_LIMIT_EXCEEDED" naming the setting for the others ("Text
// length <n> ..." for texts, "<what> length <n> ..." for the rest); then
// the longest token a load takes (settings::checkWrittenLength).
std::optional<Error> checkStringBudget(const settings::QORSettings& settings, StringKind kind, std::string_view what,
                                       std::string_view value);


// The refusal of `value` under property `key`: U+0000, at which a document's
// texts end ("BLOCK.PROPERTY_TEXT_HOLDS_NUL"), then the budget of the key's
// kind; nothing for a value a document keeps.
std::optional<Error> checkStoredString(const settings::QORSettings& settings, std::string_view key,
                                       std::string_view value);

// The refusal of a metadata entry beyond its budgets: the key as a name
// ("metadata key length <n> ..."), the value as a text ("Text length <n>
// ..."); nothing when both keep to them.
std::optional<Error> checkMetadataBudget(const settings::QORSettings& settings, std::string_view key,
                                         std::string_view value);

// The refusal of a typeface a saved document could not keep: its fonts
// beyond the list budget (settings::checkListLength of "typeface fonts"),
// its name as "text/typeface" (checkStoredString), then each font's URI as a URI and its
// sub-family as a name, each without U+0000; nothing for one it keeps.
std::optional<Error> checkStoredTypeface(const settings::QORSettings& settings, const assets::Typeface& typeface);

// The refusal of the first string of `blocks` (read from a document, in
// `registry`) beyond the budget of its kind, named by its key; nothing when
// all keep to them.
std::optional<Error> checkLoadedStrings(const ecs::Registry& registry, std::span<const ecs::Entity> blocks,
                                        const settings::QORSettings& settings);

}  // namespace qor::designblocks
