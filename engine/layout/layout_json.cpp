#include "engine/layout/layout_json.h"

#include <cereal/archives/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "engine/types/json_forms.h"

namespace qor::layout {

namespace {

using Out = cereal::JSONOutputArchive;
using In = cereal::JSONInputArchive;

// Runs one read; a JSON value of another type (RapidJSON's checks throw a
// plain runtime_error) becomes an archive exception naming the key.
template <typename F>
void guarded(std::string_view key, F&& read) {
  try {
    read();
  } catch (const types::JsonFormError&) {
    throw;
  } catch (const cereal::Exception&) {
    throw;
  } catch (const std::runtime_error&) {
    throw cereal::Exception(fmt::format("JSON Parsing failed - member ({}) has the wrong type", key));
  }
}

[[noreturn]] void throwOutOfRange(std::string_view key) {
  throw cereal::Exception(fmt::format("JSON Parsing failed - member ({}) is out of range", key));
}

std::int64_t readInteger(In& archive, const char* key) {
  std::int64_t number = 0;
  guarded(key, [&] { archive(cereal::make_nvp(key, number)); });
  return number;
}

std::int16_t readVersion(In& archive) {
  const std::int64_t version = readInteger(archive, "version");
  if (version < std::numeric_limits<std::int16_t>::min() || version > std::numeric_limits<std::int16_t>::max()) {
    throwOutOfRange("version");
  }
  return static_cast<std::int16_t>(version);
}

float readFloat(In& archive, const char* key) {
  double wide = 0.0;
  guarded(key, [&] { archive(cereal::make_nvp(key, wide)); });
  // The parser reads no NaN or infinity; a number beyond the float range
  // would turn into one, so it is refused.
  if (!(std::fabs(wide) <= static_cast<double>(std::numeric_limits<float>::max()))) throwOutOfRange(key);
  return static_cast<float>(wide);
}

[[noreturn]] void throwInvalidEnum(const char* key, std::int64_t number, std::string_view valid) {
  throw types::JsonFormError(makeError(ErrorId::UTILS_ENUM_VALUE_INVALID,
                                       {{"validValues", std::string(valid)}, {"member", std::string(key)}, {"value", number}}));
}

void writeVersion(Out& archive, int version) { archive(cereal::make_nvp("version", version)); }

void writeFloat(Out& archive, const char* key, float value) {
  if (!std::isfinite(value)) {
    throw types::JsonFormError(makeError(ErrorId::BLOCK_VALUE_NOT_FINITE,
                                         {{"value", static_cast<double>(value)}, {"member", std::string(key)}}));
  }
  const double wide = value;
  archive(cereal::make_nvp(key, wide));
}

template <typename T>
void writeObject(Out& archive, const char* key, const T& value) {
  archive(cereal::make_nvp(key, value));
}

template <typename T>
void readObject(In& archive, const char* key, T& value) {
  guarded(key, [&] { archive(cereal::make_nvp(key, value)); });
}

}  // namespace

void save(Out& archive, const LayoutValue& value) {
  writeVersion(archive, 1);
  const std::int32_t unit = static_cast<std::int32_t>(value.unit);
  archive(cereal::make_nvp("unit", unit));
  // The number of an undefined or automatic length means nothing; a
  // non-finite one is written as 0 there.
  const bool counts = value.unit == LayoutUnit::DesignUnit || value.unit == LayoutUnit::Percent;
  writeFloat(archive, "value", counts || std::isfinite(value.value) ? value.value : 0.0f);
}

void load(In& archive, LayoutValue& value) {
  readVersion(archive);
  const std::int64_t unit = readInteger(archive, "unit");
  if (unit < std::numeric_limits<std::int32_t>::min() || unit > std::numeric_limits<std::int32_t>::max()) {
    throwOutOfRange("unit");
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
  read.type = PositionType::Absolute;
  if (version >= 2) {
    const std::int64_t type = readInteger(archive, "type");
    if (type < 0 || type > std::numeric_limits<std::uint32_t>::max()) throwOutOfRange("type");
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
