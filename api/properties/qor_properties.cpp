// Typed reads and writes of block properties by key. A table key goes
// through its record; any other key through component reflection, with the
// member's type checked before the value is taken out or written.
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "api/qor.h"
#include "api/fills_effects/qor_fill_sources.h"
#include "api/base/qor_helpers.h"
#include "api/properties/qor_property_keys.h"
#include "api/properties/qor_property_table.h"
#include "api/base/qor_services.h"
#include "api/text/qor_text_editing_style.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/editor/text/font_size_range.h"
#include "engine/editor/text/text_range_context.h"
#include "engine/entities/entities_service.h"
#include "engine/operations/reflected_properties.h"
#include "engine/reflection/component_reflection.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"
#include "engine/utils/string_utils.h"

namespace qor {

namespace {

using reflection::MetaAny;
using reflection::MetaType;

// The error of a key that resolves nowhere: with the block's keys as a hint
// when the block is valid, else the resolution error itself.
Error notFound(QOR& qor, Block block, Error resolution) {
  // findAllProperties fails for an invalid block, and then the resolution error is returned
  // without a hint.
  auto keys = qor.findAllProperties(block);
  if (!keys.hasValue()) return resolution;
  return Error(ErrorId::BLOCK_PROPERTY_NOT_FOUND_WITH_HINT,
               {{"prefix", resolution.getMessage()}, {"properties", utils::joinQuoted(keys.value(), ", ")}});
}

// The kind of a reflected type for mismatch errors; "UTILS.REFLECTION_UNSUPPORTED_TYPE"
// for a type that has none.
Error mismatch(const MetaType& type, Error (*make)(PropertyType)) {
  auto kind = reflection::ReflectionUtils::metaTypeToPropertyType(type);
  if (!kind.hasValue()) return kind.error();
  return make(kind.value());
}

// Resolves the key to a component and member, reads the member as a MetaAny and copies the value
// out. An error at any step is returned as it is, except a failed resolution, which goes through
// notFound.
template <typename T>
QORResult<T> getValueByReflection(QOR& qor, Block block, const std::string& key) {
  auto resolved = qor.propertyKeys().resolve(key);
  if (!resolved.hasValue()) return notFound(qor, block, resolved.error());
  const auto& names = resolved.value()->names;
  auto value = operations::getReflectedValue(servicesOf(qor), toEntity(block), key, names.componentName, names.property);
  if (!value.hasValue()) return value.error();
  const T* typed = value.value().template tryCast<T>();
  // A null pointer means the stored value is not available as T. The error is then built from the
  // type the value really has, not from the one asked for.
  if (typed == nullptr) return mismatch(MetaType(value.value().type()), getterMismatch);
  return *typed;
}

// The table is asked first, so a key found there never reaches reflection. The expected kind is
// passed along because the entry is picked by key alone and has to judge the type itself.
template <typename T>
QORResult<T> getValue(QOR& qor, Block block, const std::string& key, PropertyType expected) {
  if (const auto* entry = gProperties.find(key)) return entry->get<T>(qor, block, expected);
  return getValueByReflection<T>(qor, block, key);
}

// Both routes pass on errors from their writers. Only the table route goes through
// writeSyncedProperty here; the reflected route hands the key on to setReflectedValue.
template <typename T>
QORResult<void> setValue(QOR& qor, Block block, const std::string& key, const T& value, PropertyType expected) {
  if (const auto* entry = gProperties.find(key)) {
    auto& entities = servicesOf(qor).get<entities::SceneEntitiesService>();
    // The writer must use the target it is given and not the block of the outer call, since
    // writeSyncedProperty decides which entity is written.
    return designblocks::DesignBlockUtils::writeSyncedProperty(
        entities, toEntity(block), key, [&qor, entry, value, expected](ecs::Entity target) {
          return entry->set<T>(qor, toBlock(target), value, expected);
        });
  }
  auto resolved = qor.propertyKeys().resolve(key);
  if (!resolved.hasValue()) return notFound(qor, block, resolved.error());
  const auto& member = *resolved.value();
  // A member of another type is refused before anything is written.
  if (member.memberType && !(member.memberType == MetaType::fromType<T>())) {
    return mismatch(member.memberType, setterMismatch);
  }
  // The value is copied into a MetaAny of exactly T, the type just compared with the member's.
  return operations::setReflectedValue(servicesOf(qor), toEntity(block), key, member.names.componentName,
                                       member.names.property, MetaAny(T(value)));
}

// Lists the keys whose values getFloat and setFloat convert between pixels and points, the
// automatic size bounds included. A new font size key has to be added here, and the quick test
// below must still let it through: at least 13 characters, starting with 't' or 'c'.
bool isFontSizeProperty(const std::string& key) {
  // The shortest of them is "text/fontSize"; most keys end the test here.
  if (key.size() < 13 || (key[0] != 't' && key[0] != 'c')) return false;
  return key == "text/fontSize" || key == "caption/fontSize" || key == "text/minAutomaticFontSize" ||
         key == "text/maxAutomaticFontSize" || key == "caption/minAutomaticFontSize" ||
         key == "caption/maxAutomaticFontSize";
}

Error notFinite(double value) { return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", value}}); }

// The font size a text or caption is drawn in: zero or less cannot be
// drawn. (The automatic size bounds take -1 for "no bound".)
bool isDrawnFontSizeProperty(const std::string& key) { return key == "text/fontSize" || key == "caption/fontSize"; }

// The line height of a text or caption, which setTextLineHeight takes only
// above zero: one of zero or less laid the lines out over each other, the
// text 0 high.
bool isLineHeightProperty(const std::string& key) { return key == "text/lineHeight" || key == "caption/lineHeight"; }

}  // namespace

// Gives code outside this unnamed namespace access to the reflected read. It skips the property
// table, so even a table key is looked up by reflection here.
QORResult<std::string> getStringByReflection(QOR& qor, Block block, const std::string& key) {
  return getValueByReflection<std::string>(qor, block, key);
}

QORResult<bool> QORPropertiesApi::getBool(Block block, const std::string& key) {
  return getValue<bool>(facade(), block, key, PropertyType::Bool);
}
QORResult<void> QORPropertiesApi::setBool(Block block, const std::string& key, bool value) {
  return setValue<bool>(facade(), block, key, value, PropertyType::Bool);
}

QORResult<int> QORPropertiesApi::getInt(Block block, const std::string& key) {
  return getValue<int>(facade(), block, key, PropertyType::Int);
}
QORResult<void> QORPropertiesApi::setInt(Block block, const std::string& key, int value) {
  return setValue<int>(facade(), block, key, value, PropertyType::Int);
}

// The counterpart of setFloat: font sizes are kept in points and answered in pixels when
// textPixelFontDpi gives a resolution. The two conversions must stay inverse, or a size read and
// written back would drift.
QORResult<float> QORPropertiesApi::getFloat(Block block, const std::string& key) {
  auto value = getValue<float>(facade(), block, key, PropertyType::Float);
  // Errors, keys of other properties and sizes not above zero are returned unscaled, so an
  // automatic bound of -1 still reads as -1.
  if (!value.hasValue() || !isFontSizeProperty(key) || !(value.value() > 0.0f)) return value;
  // At 96 dpi a stored 12 is answered as 12 * 96 / 72 = 16.
  if (auto dpi = editor::textPixelFontDpi(servicesOf(facade()))) return value.value() * *dpi / 72.0f;
  return value;
}

// The checks run from general to special, and all of them come before the write, so a refused
// value leaves the block as it was.
QORResult<void> QORPropertiesApi::setFloat(Block block, const std::string& key, float value) {
  // Must come first: with NaN and infinity gone, the comparisons with zero below sort every
  // remaining value.
  if (!std::isfinite(value)) return notFinite(static_cast<double>(value));
  if (!(value > 0.0f) && isDrawnFontSizeProperty(key)) return Error(ErrorId::BLOCK_TEXT_INVALID_FONT_SIZE);
  if (!(value > 0.0f) && isLineHeightProperty(key)) return Error(ErrorId::BLOCK_TEXT_LINE_HEIGHT_INVALID);
  // Of the font size keys, only the automatic bounds can still carry zero or less here; those
  // values are written without conversion.
  if (isFontSizeProperty(key) && value > 0.0f) {
    // Keeps the caller's own number, because value is overwritten with points below and the range
    // check takes both.
    const float given = value;
    const std::optional<float> dpi = editor::textPixelFontDpi(servicesOf(facade()));
    // At 96 dpi a given 16 is stored as 16 * 72 / 96 = 12.
    if (dpi) value = value * 72.0f / *dpi;
    // The automatic size bounds are converted like the others but not held to the range check.
    if (isDrawnFontSizeProperty(key)) {
      if (auto refused = editor::checkFontSizeRange(key, given, value, dpi)) return std::move(*refused);
    }
  }
  auto set = setValue<float>(facade(), block, key, value, PropertyType::Float);
  // An editing style kept for the text's caret would still answer with the
  // size it was made with, which no saved document holds: the block's new
  // size stands, as it does after setFont.
  if (set.hasValue() && isDrawnFontSizeProperty(key)) discardTextEditingStyle(facade(), block);
  return set;
}

QORResult<double> QORPropertiesApi::getDouble(Block block, const std::string& key) {
  return getValue<double>(facade(), block, key, PropertyType::Double);
}

QORResult<void> QORPropertiesApi::setDouble(Block block, const std::string& key, double value) {
  // NaN is no playback duration, and no value of any key is endless.
  if (std::isnan(value)) {
    if (key == "playback/duration") return Error(ErrorId::BLOCK_VALUE_NOT_NUMBER, {{"value", value}});
    return notFinite(value);
  }
  // Infinity gives the same error for every key, "playback/duration" included.
  if (std::isinf(value)) return notFinite(value);
  return setValue<double>(facade(), block, key, value, PropertyType::Double);
}

QORResult<std::string> QORPropertiesApi::getString(Block block, const std::string& key) {
  return getValue<std::string>(facade(), block, key, PropertyType::String);
}
QORResult<void> QORPropertiesApi::setString(Block block, const std::string& key, const std::string& value) {
  // The string is checked before the key is resolved, so a refused string gives its own error even
  // when the key does not exist.
  if (auto refused = checkStoredString(facade(), key, value)) return std::move(*refused);
  return setValue<std::string>(facade(), block, key, value, PropertyType::String);
}

QORResult<types::Color> QORPropertiesApi::getColor(Block block, const std::string& key) {
  return getValue<types::Color>(facade(), block, key, PropertyType::Color);
}
// The range is checked on the colour as given; what is stored is the result of keptColor, so a
// later read may differ from the argument.
QORResult<void> QORPropertiesApi::setColor(Block block, const std::string& key, const types::Color& value) {
  if (auto error = hasInvalidColorRange(facade(), value)) return std::move(*error);
  return setValue<types::Color>(facade(), block, key, keptColor(value), PropertyType::Color);
}

QORResult<std::vector<types::GradientColorStop>> QORPropertiesApi::getGradientColorStops(Block block,
                                                                                         const std::string& key) {
  return getValue<std::vector<types::GradientColorStop>>(facade(), block, key, PropertyType::Struct);
}

// Checks the stops on a copy and writes only after the last one has passed, so a bad stop anywhere
// in the list leaves the stored gradient untouched.
QORResult<void> QORPropertiesApi::setGradientColorStops(Block block, const std::string& key,
                                                        const std::vector<types::GradientColorStop>& given) {
  // The qor:: prefix is needed: inside this class the plain name finds the member checkListLength,
  // which takes no facade.
  if (auto refused = qor::checkListLength(facade(), key, given.size())) return std::move(*refused);
  std::optional<float> previous;
  std::vector<types::GradientColorStop> stops = given;
  for (auto& stop : stops) {
    if (auto error = hasInvalidColorRange(facade(), stop.color)) return std::move(*error);
    // Comparing with the previous stop alone is enough, since the order is enforced too: 0, 0.5,
    // 0.5 ends here as a duplicate, while 0.5, 0.2, 0.5 already fails at 0.2 as not sorted.
    if (previous && stop.stop == *previous) {
      return Error(ErrorId::BLOCK_GRADIENT_COLOR_STOPS_DUPLICATE, {{"value", static_cast<double>(stop.stop)}});
    }
    // Written as a negation so that NaN is refused as well. NaN passes the equality test above,
    // and it must not become previous, because every later comparison with it would be false.
    if (!(stop.stop >= 0.0f && stop.stop <= 1.0f)) return Error(ErrorId::BLOCK_GRADIENT_COLOR_STOPS_OUT_OF_RANGE);
    if (previous && *previous > stop.stop) return Error(ErrorId::BLOCK_GRADIENT_COLOR_STOPS_NOT_SORTED);
    previous = stop.stop;
    stop.color = keptColor(stop.color);
  }
  return setValue<std::vector<types::GradientColorStop>>(facade(), block, key, stops, PropertyType::Struct);
}

QORResult<std::vector<types::Source>> QORPropertiesApi::getSourceSet(Block block, const std::string& key) {
  auto set = getValue<types::SourceSet>(facade(), block, key, PropertyType::Struct);
  if (!set.hasValue()) return set.error();
  // Widest first.
  return std::vector<types::Source>(set.value().rbegin(), set.value().rend());
}

// The order of the given sources is not kept: each is inserted into a SourceSet, which
// getSourceSet later reads from back to front.
QORResult<void> QORPropertiesApi::setSourceSet(Block block, const std::string& key,
                                               const std::vector<types::Source>& sources) {
  if (auto refused = qor::checkListLength(facade(), key, sources.size())) return std::move(*refused);
  types::SourceSet set;
  for (const auto& source : sources) {
    // Each address is checked before its source is inserted, and the first refusal ends the call
    // with nothing written.
    if (auto refused = checkStoredString(facade(), key, source.uri)) return std::move(*refused);
    set.insert(source);
  }
  auto written = setValue<types::SourceSet>(facade(), block, key, set, PropertyType::Struct);
  // Only a stored set changes what the connected blocks show.
  if (written.hasValue()) {
    // An emptied set switches the connected blocks to Cover, a set with at least one source to
    // Crop. The choice looks at the given list, not at the stored one.
    applyContentFillModeToConnectedBlocks(
        servicesOf(facade()), block, sources.empty() ? types::ContentFillMode::Cover : types::ContentFillMode::Crop);
  }
  return written;
}

// Offers the free function of the same name on the facade; an empty result means the length is
// accepted.
QORResult<void> QORPropertiesApi::checkListLength(const std::string& key, std::size_t count) {
  if (auto refused = qor::checkListLength(facade(), key, count)) return std::move(*refused);
  return {};
}

// Enumerators are answered by name. For a reflected key the stored value is read as a number and
// matched against the enumerators of the member's type. A key that does not resolve gives the bare
// resolution error, without the list of keys that getValue adds.
QORResult<std::string> QORPropertiesApi::getEnum(Block block, const std::string& key) {
  if (const auto* entry = gProperties.find(key)) return entry->get<std::string>(facade(), block, PropertyType::Enum);
  auto resolved = facade().propertyKeys().resolve(key);
  if (!resolved.hasValue()) return resolved.error();
  const auto& member = *resolved.value();
  auto value = operations::getReflectedValue(servicesOf(facade()), toEntity(block), key, member.names.componentName,
                                             member.names.property);
  if (!value.hasValue()) return value.error();
  // The value has been read by now, so a block that cannot supply it is reported before a failed
  // member lookup.
  if (auto error = memberLookupError(member)) return std::move(*error);
  MetaAny stored = std::move(value).value();
  // Names are found by comparing numbers, so the stored value and each enumerator are both brought
  // to std::uint32_t first.
  if (!stored.allowCast<std::uint32_t>()) {
    return Error(ErrorId::BLOCK_PROPERTY_ENUM_CAST_FAILED, {{"property", key}});
  }
  const std::uint32_t storedValue = stored.cast<std::uint32_t>();
  if (member.memberType.getKind() == reflection::MetaTypeKind::Enum) {
    for (const auto& enumerator : member.memberType.getMembers()) {
      MetaAny candidate = MetaType::getMemberValue(enumerator, MetaAny());
      if (!candidate.allowCast<std::uint32_t>()) {
        return Error(ErrorId::BLOCK_PROPERTY_ENUM_MEMBER_CAST_FAILED,
                     {{"member", MetaType::getMemberName(enumerator)}});
      }
      // When two enumerators share a number, the one listed first gives the name, so a value set
      // under the second name reads back under the first.
      if (candidate.cast<std::uint32_t>() == storedValue) return MetaType::getMemberName(enumerator);
    }
  }
  // Reached when the stored number matches no enumerator, and also when the member is not an enum
  // at all.
  return Error(ErrorId::BLOCK_PROPERTY_INVALID_ENUM_VALUE, {{"property", key}});
}

// The reverse of getEnum: finds the enumerator by its exact, case-sensitive name and stores that
// enumerator's value.
QORResult<void> QORPropertiesApi::setEnum(Block block, const std::string& key, const std::string& value) {
  if (const auto* entry = gProperties.find(key))
    return entry->set<std::string>(facade(), block, value, PropertyType::Enum);
  auto resolved = facade().propertyKeys().resolve(key);
  if (!resolved.hasValue()) return resolved.error();
  const auto& member = *resolved.value();
  if (!member.componentType || !member.memberType) {
    auto type = reflection::ReflectionUtils::getMemberType(member.componentType, member.names.property);
    if (!type.hasValue()) return type.error();
  }
  MetaAny enumeratorValue;
  if (member.memberType.getKind() == reflection::MetaTypeKind::Enum) {
    for (const auto& enumerator : member.memberType.getMembers()) {
      if (MetaType::getMemberName(enumerator) == value) {
        enumeratorValue = MetaType::getMemberValue(enumerator, MetaAny());
        break;
      }
    }
  }
  // Stays empty for an unknown name and for a member that is not an enum, so both end in the same
  // error and nothing is written.
  if (!enumeratorValue) {
    return Error(ErrorId::BLOCK_ENUM_VALUE_INVALID, {{"value", value}, {"property", key}});
  }
  // The value passed on is the enumerator taken from the member's own type, so no number has to be
  // converted back into the enum.
  return operations::setReflectedValue(servicesOf(facade()), toEntity(block), key, member.names.componentName,
                                       member.names.property, enumeratorValue);
}

}  // namespace qor
