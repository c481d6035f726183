/*
 * Moves settings between a QORSettings record and a JSON object by walking serializedSettingKeys
 * in table order. Each value passes through DocumentValue, whose alternative decides the JSON kind
 * that is written and later expected. Saving gathers and checks the rows before the archive sees
 * the first one; loading works on a scratch copy that replaces the record only at the end. Helpers
 * below report trouble by throwing JsonFormError, which save and load turn into error results, so
 * the helpers must run inside catchJsonFormErrors.
 */
#include "engine/settings/settings_document.h"

#include <cereal/archives/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"
#include "engine/types/uri.h"
#include "engine/utils/string_utils.h"

namespace qor::settings {

namespace {

using Out = cereal::JSONOutputArchive;
using In = cereal::JSONInputArchive;
using reflection::MetaAny;

// The value kinds a document carries, tried in this order.
using DocumentValue = std::variant<bool, int, float, std::string, types::Color>;

template <typename T>
std::optional<DocumentValue> exactly(const MetaAny& value) {
  if (const T* held = value.tryCast<T>()) return DocumentValue(std::in_place_type<T>, *held);
  return std::nullopt;
}

// Goes through exactly() again so that the value is copied out before the temporary `result` is
// destroyed; an empty conversion result gives nothing.
template <typename T>
std::optional<DocumentValue> converted(const MetaAny& value) {
  const MetaAny result = value.convertTo(ecs::MetaContext::resolve<T>());
  return result ? exactly<T>(result) : std::nullopt;
}

// The document kind of a setting's value: its own type when it is one of
// the five, else the first of them it converts to; nothing for other types.
std::optional<DocumentValue> toDocumentValue(const MetaAny& value) {
  // All exact matches come before any conversion. An int of 4000 is taken by exactly<int> in the
  // second attempt; were converted<bool> tried earlier, it could end up as true.
  for (auto attempt : {&exactly<bool>, &exactly<int>, &exactly<float>, &exactly<std::string>, &exactly<types::Color>,
                       &converted<bool>, &converted<int>, &converted<float>, &converted<std::string>,
                       &converted<types::Color>}) {
    if (auto result = attempt(value)) return result;
  }
  return std::nullopt;
}

std::optional<double> nonFinite(const DocumentValue& value) {
  if (const float* number = std::get_if<float>(&value)) {
    if (!std::isfinite(*number)) return *number;
  }
  if (const types::Color* color = std::get_if<types::Color>(&value)) {
    return findNonFiniteNumber(MetaAny::constRef(*color));
  }
  return std::nullopt;
}

void writeValue(Out& archive, const std::string& key, const DocumentValue& value) {
  std::visit(
      [&](const auto& held) {
        using T = std::decay_t<decltype(held)>;
        // Widening float to double is exact, and readValue takes the number back as a double, so
        // both directions use the same form.
        if constexpr (std::is_same_v<T, float>) {
          const double wide = held;
          archive(cereal::make_nvp(key.c_str(), wide));
        } else {
          archive(cereal::make_nvp(key.c_str(), held));
        }
      },
      value);
}

using types::jsonfields::guardKind;
using types::jsonfields::readVersion;

// Reads the member `key` as the kind of `current`.
DocumentValue readValue(In& archive, const std::string& key, const DocumentValue& current) {
  // `current` only selects the type to read; its value never stands in for a missing member.
  return std::visit(
      [&](const auto& held) -> DocumentValue {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, float>) {
          double wide = 0.0;
          guardKind(key.c_str(), [&] { archive(cereal::make_nvp(key.c_str(), wide)); });
          // The comparison is negated so that NaN, for which every comparison is false, is refused
          // too. 1e39 lies above the float maximum of about 3.4e38 and throws, while 1e-50 passes
          // and becomes 0 in the cast.
          if (!(std::fabs(wide) <= static_cast<double>(std::numeric_limits<float>::max()))) {
            throw types::JsonFormError(makeError(ErrorId::EDITOR_VALUE_NOT_FINITE, {{"value", wide}}));
          }
          return static_cast<float>(wide);
        } else {
          T value = held;
          guardKind(key.c_str(), [&] { archive(cereal::make_nvp(key.c_str(), value)); });
          return value;
        }
      },
      current);
}

// Unwraps the variant, so that writeSetting receives a plain std::string or int and not a
// DocumentValue.
MetaAny toMetaAny(DocumentValue value) {
  return std::visit([](auto&& held) { return MetaAny(std::move(held)); }, std::move(value));
}

// The value a document carries for a retired key.
std::optional<DocumentValue> retiredSettingValue(std::string_view keyPath) {
  if (keyPath == "colorMaskingSettings/secondPass") return DocumentValue(false);
  return std::nullopt;
}

// Whether a value read from a document may be applied to the record.
bool documentMayApply(const QORSettings& settings, std::string_view keyPath, const DocumentValue& value) {
  if (settings.settingsExcludedFromSerialization.contains(keyPath)) return false;
  if (isHostOnlySetting(keyPath)) return false;
  if (isFontUriSetting(keyPath)) {
    const std::string* uri = std::get_if<std::string>(&value);
    return uri && isContainedFontUri(*uri);
  }
  return true;
}

// Throws at the first failure and may leave `scratch` half updated, so the caller must discard it
// then.
void readInto(In& archive, const QORSettings& original, QORSettings& scratch) {
  const std::int16_t version = readVersion(archive);
  for (const SerializedSettingKey& row : serializedSettingKeys) {
    // A document of version 5 has no member "grid/enabled" (version 7), and asking for it would
    // fail the load. A version above 14 reads all 60 rows.
    if (row.sinceVersion > version) continue;
    // Tested before readSetting, because no member of the record answers to a retired key. The
    // read still matters: a missing or wrongly typed member fails the load.
    if (const auto retired = retiredSettingValue(row.keyPath)) {
      (void)readValue(archive, std::string(row.keyPath), *retired);
      continue;
    }
    auto current = readSetting(scratch, row.keyPath);
    if (!current.hasValue()) continue;
    const std::optional<DocumentValue> kind = toDocumentValue(current.value());
    if (!kind) continue;
    const std::string key(row.keyPath);
    DocumentValue value = readValue(archive, key, *kind);
    if (!documentMayApply(original, row.keyPath, value)) continue;
    auto written = writeSetting(scratch, row.keyPath, toMetaAny(std::move(value)));
    if (!written.hasValue()) throw types::JsonFormError(std::move(written).error());
  }
}

// ".." as a resolver sees it, which decodes "%2e" (either case) first.
bool isDotDotSegment(std::string_view segment) {
  // Counts decoded dots. ".%2E" takes one character, then three, and ends with 2, so it matches;
  // "..." ends with 3 and "a.." stops at its first character, so neither does.
  int dots = 0;
  for (std::size_t i = 0; i < segment.size(); ++dots) {
    if (segment[i] == '.') {
      i += 1;
    } else if (segment.substr(i, 3) == "%2e" || segment.substr(i, 3) == "%2E") {
      i += 3;
    } else {
      return false;
    }
  }
  return dots == 2;
}

}  // namespace

// The slash in "web/" keeps a key that merely begins with the letters "web" from matching.
bool isHostOnlySetting(std::string_view keyPath) {
  return keyPath == "basePath" || keyPath == "web" || keyPath.starts_with("web/");
}

bool isRetiredSetting(std::string_view keyPath) { return retiredSettingValue(keyPath).has_value(); }

std::optional<Error> checkDocumentSettingText(const QORSettings& settings, std::string_view keyPath,
                                              std::string_view text) {
  // Keys are compared whole: "page/title/color" is carried, "page/title" is not. A key outside the
  // table gets no error here, whatever its text.
  const bool carried = std::ranges::any_of(serializedSettingKeys, [&](const auto& row) { return row.keyPath == keyPath; });
  if (!carried) return std::nullopt;
  if (text.find('\0') != std::string_view::npos) {
    return Error(ErrorId::BLOCK_PROPERTY_TEXT_HOLDS_NUL, {{"property", std::string(keyPath)}});
  }
  auto refused = isFontUriSetting(keyPath) ? checkUriLength(settings, text) : checkTextLength(settings, text.size());
  if (refused) return refused;
  return checkWrittenLength(settings, keyPath, text);
}

// Both documentMayApply and checkDocumentSettingText depend on this list. A font key added to the
// table but not here would be applied without the containment test.
bool isFontUriSetting(std::string_view keyPath) {
  return keyPath == "defaultFontFileUri" || keyPath == "defaultEmojiFontFileUri" || keyPath == "fallbackFontUri" ||
         keyPath == "page/title/fontFileUri";
}

bool isContainedFontUri(std::string_view text) {
  if (text.empty()) return true;
  // The document's own location, as a scene archive saved entry by entry
  // names the fonts it holds; what follows must stay inside it.
  constexpr std::string_view kSceneRoot = "{{scene_root}}/";
  if (text.starts_with(kSceneRoot)) {
    text.remove_prefix(kSceneRoot.size());
    if (text.empty() || text.find('{') != std::string_view::npos) return false;
  }
  auto parsed = types::URI::fromString(text);
  if (!parsed.hasValue()) return false;
  const types::URI& uri = parsed.value();
  const std::string_view scheme = uri.getScheme();
  if (!scheme.empty()) return (scheme == "bundle" || scheme == "buffer") && uri.hasAuthority();
  if (uri.hasAuthority()) return false;
  const std::string_view path = uri.getPath();
  if (path.starts_with('/')) return false;
  // Every segment is tested and nothing is resolved, so "fonts/../a.ttf" is refused although it
  // would end inside the base, while "fonts/a..b.ttf" passes.
  for (const std::string& segment : utils::split(std::string(path), '/')) {
    if (isDotDotSegment(segment)) return false;
  }
  return true;
}

Result<void> save(cereal::JSONOutputArchive& archive, const QORSettings& settings) {
  // Keys are copied into std::string because cereal takes names as C strings, and a string_view
  // promises no terminator.
  std::vector<std::pair<std::string, DocumentValue>> rows;
  rows.reserve(serializedSettingKeys.size());
  for (const SerializedSettingKey& row : serializedSettingKeys) {
    if (auto retired = retiredSettingValue(row.keyPath)) {
      rows.emplace_back(std::string(row.keyPath), std::move(*retired));
      continue;
    }
    const bool excluded = settings.settingsExcludedFromSerialization.contains(row.keyPath);
    auto value = readSetting(excluded ? defaultSettings : settings, row.keyPath);
    if (!value.hasValue()) continue;
    std::optional<DocumentValue> documentValue = toDocumentValue(value.value());
    if (!documentValue) continue;
    if (auto bad = nonFinite(*documentValue)) {
      return makeError(ErrorId::EDITOR_VALUE_NOT_FINITE, {{"value", *bad}});
    }
    rows.emplace_back(std::string(row.keyPath), std::move(*documentValue));
  }
  // From here on the archive is being written; an error caught now does not take back the members
  // already in it.
  return types::catchJsonFormErrors([&] {
    const int version = kSettingsFormatVersion;
    archive(cereal::make_nvp("version", version));
    for (const auto& [key, value] : rows) writeValue(archive, key, value);
  });
}

Result<void> load(cereal::JSONInputArchive& archive, QORSettings& settings) {
  QORSettings scratch = settings;
  QOR_TRY_VOID(types::catchJsonFormErrors([&] { readInto(archive, settings, scratch); }));
  settings = std::move(scratch);
  return {};
}

// load() changes the record in place and raises no signal, so whoever calls it directly has to
// announce the change.
Result<void> loadIntoRegistry(cereal::JSONInputArchive& archive, ecs::Registry& registry) {
  QOR_TRY_VOID(load(archive, getSettings(registry)));
  notifySettingsChanged(registry);
  return {};
}

}  // namespace qor::settings
