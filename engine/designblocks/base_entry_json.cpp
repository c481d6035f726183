#include "engine/designblocks/base_entry_json.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/result/result.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks::entryjson {

void guardKind(const char* member, const std::function<void()>& read) {
  try {
    read();
  } catch (const types::JsonFormError&) {
    throw;
  } catch (const cereal::Exception&) {
    throw;
  } catch (const std::runtime_error&) {
    // RapidJSON's type checks throw plain runtime errors.
    throw cereal::Exception(fmt::format("Serialization JSON error - member ({}) has the wrong type", member));
  }
}

void failOutOfRange(const char* name) {
  throw cereal::Exception(fmt::format("JSON Parsing failed - member ({}) is out of range", name));
}

void writeVersion(Out& archive, int version) { archive(cereal::make_nvp("version", version)); }

void writeFloat(Out& archive, const char* name, float value) { writeDouble(archive, name, value); }

void writeDouble(Out& archive, const char* name, double value) {
  if (!std::isfinite(value)) {
    throw types::JsonFormError(
        makeError(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", value}, {"member", std::string(name)}}));
  }
  archive(cereal::make_nvp(name, value));
}

void writeBool(Out& archive, const char* name, bool value) { archive(cereal::make_nvp(name, value)); }

void writeString(Out& archive, const char* name, const std::string& value) {
  archive(cereal::make_nvp(name, value));
}

void writeUint(Out& archive, const char* name, std::uint32_t value) {
  unsigned number = value;
  archive(cereal::make_nvp(name, number));
}

std::int16_t readVersion(In& archive) {
  std::int64_t version = 0;
  guardKind("version", [&] { archive(cereal::make_nvp("version", version)); });
  if (version < std::numeric_limits<std::int16_t>::min() || version > std::numeric_limits<std::int16_t>::max()) {
    failOutOfRange("version");
  }
  return static_cast<std::int16_t>(version);
}

float readFloat(In& archive, const char* name) {
  double wide = 0.0;
  guardKind(name, [&] { archive(cereal::make_nvp(name, wide)); });
  if (!(std::fabs(wide) <= static_cast<double>(std::numeric_limits<float>::max()))) failOutOfRange(name);
  return static_cast<float>(wide);
}

bool readBool(In& archive, const char* name) {
  bool value = false;
  guardKind(name, [&] { archive(cereal::make_nvp(name, value)); });
  return value;
}

std::string readString(In& archive, const char* name) {
  std::string value;
  guardKind(name, [&] { archive(cereal::make_nvp(name, value)); });
  return value;
}

std::uint32_t readUint(In& archive, const char* name) {
  std::int64_t value = 0;
  guardKind(name, [&] { archive(cereal::make_nvp(name, value)); });
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) failOutOfRange(name);
  return static_cast<std::uint32_t>(value);
}

std::uint32_t readEnumNumber(In& archive, const char* name, std::uint32_t maxValue) {
  const std::uint32_t number = readUint(archive, name);
  if (number > maxValue) {
    throw types::JsonFormError(makeError(ErrorId::BLOCK_ENUM_VALUE_INVALID,
                                         {{"value", std::int64_t{number}}, {"property", std::string(name)}}));
  }
  return number;
}

void readNode(In& archive, const char* name, const std::function<void()>& body) {
  guardKind(name, [&] {
    archive.setNextName(name);
    archive.startNode();
  });
  body();
  archive.finishNode();
}

}  // namespace qor::designblocks::entryjson
