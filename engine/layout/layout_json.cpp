/*
 * Writes and reads the JSON forms of lengths, positions, sizes and margins. A save puts a version
 * number before its fields; a load reads the version first, then the fields by key. Position and
 * Size nest a LayoutValue under each side through writeObject and readObject, while Margin holds
 * plain floats. Loads gather their fields in locals and assign the target last, so a failed read
 * or check leaves the caller's value as it was.
 */
#include "engine/layout/layout_json.h"

#include <cereal/archives/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::layout {

namespace {

using Out = cereal::JSONOutputArchive;
using In = cereal::JSONInputArchive;

using types::jsonfields::readFloat;
using types::jsonfields::readInt64;
using types::jsonfields::readObject;
using types::jsonfields::readVersion;
using types::jsonfields::writeFloat;
using types::jsonfields::writeObject;
using types::jsonfields::writeVersion;

// Takes the number as it was read, not the cast enumerator, so the error shows what the JSON held.
// The list of valid values is plain text and has to be kept level with the enumeration.
[[noreturn]] void throwInvalidEnum(const char* key, std::int64_t number, std::string_view valid) {
  throw types::JsonFormError(makeError(ErrorId::UTILS_ENUM_VALUE_INVALID,
                                       {{"validValues", std::string(valid)}, {"member", std::string(key)}, {"value", number}}));
}

}  // namespace

void save(Out& archive, const LayoutValue& value) {
  writeVersion(archive, 1);
  const std::int32_t unit = static_cast<std::int32_t>(value.unit);
  archive(cereal::make_nvp("unit", unit));
  // The number of an undefined or automatic length means nothing; a
  // non-finite one is written as 0 there.
  const bool counts = value.unit == LayoutUnit::DesignUnit || value.unit == LayoutUnit::Percent;
  // An Auto length holding NaN is written as 0 and one holding 5 as 5; a Percent holding NaN
  // reaches writeFloat unchanged and is refused.
  writeFloat(archive, "value", counts || std::isfinite(value.value) ? value.value : 0.0f);
}

void load(In& archive, LayoutValue& value) {
  readVersion(archive);
  const std::int64_t unit = readInt64(archive, "unit");
  // 3000000000 does not fit 32 bits and fails here as out of range; -1 passes and is refused below
  // as an invalid unit, once the value has been read.
  if (unit < std::numeric_limits<std::int32_t>::min() || unit > std::numeric_limits<std::int32_t>::max()) {
    types::jsonfields::failOutOfRange("unit");
  }
  const float number = readFloat(archive, "value");
  if (unit < 0 || !isValidLayoutUnit(static_cast<LayoutUnit>(unit))) {
    throwInvalidEnum("unit", unit, "[0 (Undefined), 1 (DesignUnit), 2 (Percent), 3 (Auto)]");
  }
  value = {static_cast<LayoutUnit>(unit), number};
}

void save(Out& archive, const Position& value) {
  writeVersion(archive, 2);
  writeObject(archive, "left", value.left);
  writeObject(archive, "top", value.top);
  writeObject(archive, "right", value.right);
  writeObject(archive, "bottom", value.bottom);
  const std::uint32_t type = static_cast<std::uint32_t>(value.type);
  archive(cereal::make_nvp("type", type));
}

void load(In& archive, Position& value) {
  const std::int16_t version = readVersion(archive);
  Position read;
  readObject(archive, "left", read.left);
  readObject(archive, "top", read.top);
  readObject(archive, "right", read.right);
  readObject(archive, "bottom", read.bottom);
  // Version 1 has no type key, so such a position loads as Absolute; asking for the key would fail
  // as missing.
  read.type = PositionType::Absolute;
  if (version >= 2) {
    const std::int64_t type = readInt64(archive, "type");
    // The type is written unsigned, so -1 is out of range here, unlike a unit of -1; 2 goes on to
    // the enumeration check.
    if (type < 0 || type > std::numeric_limits<std::uint32_t>::max()) types::jsonfields::failOutOfRange("type");
    if (!isValidPositionType(static_cast<PositionType>(type))) {
      throwInvalidEnum("type", type, "[0 (Absolute), 1 (Relative)]");
    }
    read.type = static_cast<PositionType>(type);
  }
  value = read;
}

void save(Out& archive, const Size& value) {
  writeVersion(archive, 1);
  writeObject(archive, "width", value.width);
  writeObject(archive, "height", value.height);
}

void load(In& archive, Size& value) {
  readVersion(archive);
  Size read;
  readObject(archive, "width", read.width);
  readObject(archive, "height", read.height);
  value = read;
}

void save(Out& archive, const Margin& value) {
  writeVersion(archive, 1);
  writeFloat(archive, "left", value.left);
  writeFloat(archive, "top", value.top);
  writeFloat(archive, "right", value.right);
  writeFloat(archive, "bottom", value.bottom);
}

void load(In& archive, Margin& value) {
  readVersion(archive);
  Margin read;
  read.left = readFloat(archive, "left");
  read.top = readFloat(archive, "top");
  read.right = readFloat(archive, "right");
  read.bottom = readFloat(archive, "bottom");
  value = read;
}

}  // namespace qor::layout
