// Finding the settings record of the engine-global registry and reading and
// writing single settings by key path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs/entity.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/reflection/meta_type.h"
#include "engine/result/result.h"
#include "engine/types/decompression_limits.h"
#include "engine/types/json_limits.h"

namespace qor::ecs {
class Registry;
}

namespace qor::settings {

// The settings entity of the registry: the last entity, in storage order,
// that holds a settings record. When none does, creates an entity and
// emplaces a default record on it (the construction signal fires), so that
// exactly one record is in use.
ecs::Entity settingsEntity(ecs::Registry& registry);
// The record of settingsEntity().
QORSettings& getSettings(ecs::Registry& registry);

// Announces a change of the record: raises the update signal of the settings
// component for the settings entity (creating the record when missing). The
// settings change events follow from that signal.
void notifySettingsChanged(ecs::Registry& registry);

// The key path named by a setting key text: the text is parsed as a URI and
// its authority followed by its path is the key path, so "grid/spacingX"
// and "qor://grid/spacingX" name the same setting and a query is dropped.
// Fails with the URI parser's error.
Result<std::string> keyPathFromText(std::string_view text);

// A copy of the setting (or the whole group) the key path names.
Result<reflection::MetaAny> readSetting(const QORSettings& settings, std::string_view keyPath);

// Writes `value`, converted to the setting's type, into the member the key
// path names; a group key replaces the whole group. All or nothing: a value
// that does not convert, or that puts a non-finite number into the record
// ("EDITOR.VALUE_NOT_FINITE"), leaves the record as it was. Members without
// a key path (the safe-area insets inside "camera") keep their values even
// when their group is replaced. The base path is kept as basePathAsUri
// gives it (base_path.h). Raises no signal.
Result<void> writeSetting(QORSettings& settings, std::string_view keyPath, const reflection::MetaAny& value);

// The first non-finite float or double inside a value (a number, a colour, or
// a reflected record walked member by member), or nothing.
std::optional<double> findNonFiniteNumber(const reflection::MetaAny& value);

// The largest side a decoded image may keep: `maxImageSize`, or the smaller
// of it and `callerMaximum` when that is at least 1. A `maxImageSize` of 0 or
// less sets no limit of its own; nothing means the image keeps its size.
std::optional<int> imageSizeLimit(const QORSettings& settings, int callerMaximum = 0);

// The longest URI text the engine takes: "web/maxUriLength", or no limit
// (the largest size) when it is 0 or less.
std::size_t uriLengthLimit(const QORSettings& settings);

// Nothing for a URI text within uriLengthLimit, else the URI error of a text
// that is too long (types::URI::tooLong).
std::optional<Error> checkUriLength(const QORSettings& settings, std::string_view uri);

// The blocks that the budgets of a document's size are set for
// ("documents/maxValues", "documents/maxDecompressedSize", and the
// "archival/maxEntrySize" and "archival/maxTotalSize" of its archive): with
// "documents/maxBlocks" above them, each grows in proportion, so that a
// document of that many blocks of any kind (a bare graphic writes 318
// values, 9.5 KB) saves and loads with the budget of blocks raised alone.
inline constexpr int kBudgetBlocks = DocumentLimitSettings{}.maxBlocks;

// Whether "documents/maxBlocks" is above kBudgetBlocks.
bool budgetsGrowWithBlocks(const QORSettings& settings);

// The budget of a document's size that the setting `budget` holds, grown in
// proportion to "documents/maxBlocks" beyond kBudgetBlocks (rounded up);
// no limit (the largest size) when it is 0 or less, and when
// "documents/maxBlocks" is (no limit of blocks lifts what grows with them,
// so that a scene the engine built saves and loads again).
std::uint64_t grownWithBlocks(const QORSettings& settings, int budget);

// The values a document from outside may hold: "documents/maxValues",
// grown with the blocks (grownWithBlocks).
std::size_t documentValuesLimit(const QORSettings& settings);

// What the JSON text of a document from outside may hold: its deepest
// nesting of arrays and objects ("documents/maxNestingDepth"), its values
// (documentValuesLimit), its longest token ("documents/maxTokenLength")
// and run of white space ("documents/maxWhiteSpace"), each no limit (the
// largest size) when it is 0 or less.
types::JsonLimits jsonLimits(const QORSettings& settings);

// What a compressed document from outside may grow to as it comes out:
// "documents/maxDecompressedSize" bytes (grown with the blocks,
// grownWithBlocks) and "documents/maxCompressionRatio" times its compressed
// size, each no limit (the largest size) when it is 0 or less.
types::DecompressionLimits decompressionLimits(const QORSettings& settings);

// The most blocks a document from outside may make: "documents/maxBlocks",
// or no limit (the largest size) when it is 0 or less.
std::size_t documentBlockLimit(const QORSettings& settings);

// The most ancestors a block of a document from outside, or of the tree the
// block methods build, may have: "documents/maxHierarchyDepth", or no
// limit (the largest size) when it is 0 or less.
std::size_t hierarchyDepthLimit(const QORSettings& settings);

// The largest HTTP(S) response body to keep: "web/maxResponseBodySize", or
// nothing (the fetch service's own cap) when it is 0 or less.
std::optional<std::uint64_t> responseBodyLimit(const QORSettings& settings);

}  // namespace qor::settings
