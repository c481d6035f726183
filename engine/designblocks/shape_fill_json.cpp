/*
 * Reads and writes named JSON members through cereal archives, with checks that turn bad values
 * into errors naming the member. Integers are read as 64-bit values and floats as doubles, then
 * range-checked before they are narrowed, so an oversized number is refused instead of wrapping.
 * Reads of plain values pass through readRaw and guardKind, which rewords the parser's type
 * errors. Failures leave by exception, never by a return value.
 */
#include "engine/designblocks/shape_fill_json.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/result/result.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks::shapejson {

namespace {

[[noreturn]] void failNotFinite(double value, const char* name) {
  throw types::JsonFormError(
      makeError(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", value}, {"member", std::string(name)}}));
}

[[noreturn]] void failOutOfRange(const char* name) {
  throw cereal::Exception(fmt::format("JSON Parsing failed - member ({}) is out of range", name));
}

// Fills a local, so a failed read returns nothing to the caller. Callers add the range and
// finiteness checks.
template <typename T>
T readRaw(In& archive, const char* name) {
  T value{};
  guardKind(name, [&] { archive(cereal::make_nvp(name, value)); });
  return value;
}

}  // namespace

// The order of the handlers matters: cereal::Exception derives from std::runtime_error, so it must
// be caught first or its message would be replaced by the wrong-type one.
void guardKind(const char* member, const std::function<void()>& read) {
  try {
    read();
  } catch (const types::JsonFormError&) {
    throw;
  } catch (const cereal::Exception&) {
    throw;
  } catch (const std::runtime_error&) {
    // The parser's type checks throw plain runtime errors.
    throw cereal::Exception(fmt::format("Serialization JSON error - member ({}) has the wrong type", member));
  }
}

void writeVersion(Out& archive, int version) { archive(cereal::make_nvp("version", version)); }

// Widening to double is exact and keeps infinities and NaN, so writeDouble's check covers floats
// too.
void writeFloat(Out& archive, const char* name, float value) { writeDouble(archive, name, value); }

void writeDouble(Out& archive, const char* name, double value) {
  // JSON has no literal for infinity or NaN; checking first means the member is not written at all
  // when refused.
  if (!std::isfinite(value)) failNotFinite(value, name);
  archive(cereal::make_nvp(name, value));
}

void writeInt(Out& archive, const char* name, std::int32_t value) {
  int number = value;
  archive(cereal::make_nvp(name, number));
}

void writeUint(Out& archive, const char* name, std::uint32_t value) {
  unsigned number = value;
  archive(cereal::make_nvp(name, number));
}

void writeBool(Out& archive, const char* name, bool value) { archive(cereal::make_nvp(name, value)); }

void writeString(Out& archive, const char* name, const std::string& value) { archive(cereal::make_nvp(name, value)); }

std::int16_t readVersion(In& archive) {
  const std::int64_t version = readInt64(archive, "version");
  // Without this check a version of 40000 would be narrowed to -25536.
  if (version < std::numeric_limits<std::int16_t>::min() || version > std::numeric_limits<std::int16_t>::max()) {
    failOutOfRange("version");
  }
  return static_cast<std::int16_t>(version);
}

double readDouble(In& archive, const char* name) {
  const double value = readRaw<double>(archive, name);
  if (!std::isfinite(value)) failNotFinite(value, name);
  return value;
}

float readFloat(In& archive, const char* name) {
  const double value = readDouble(archive, name);
  // A number such as 1e39 is finite as a double but beyond the largest float, so it is refused
  // here under the same error as an infinity.
  if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) failNotFinite(value, name);
  return static_cast<float>(value);
}

std::int64_t readInt64(In& archive, const char* name) { return readRaw<std::int64_t>(archive, name); }

std::int32_t readInt(In& archive, const char* name) {
  const std::int64_t value = readInt64(archive, name);
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    failOutOfRange(name);
  }
  return static_cast<std::int32_t>(value);
}

std::uint32_t readUint(In& archive, const char* name) {
  const std::int64_t value = readInt64(archive, name);
  // The comparison is made in 64 bits, so -1 is refused and does not turn into 4294967295.
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) failOutOfRange(name);
  return static_cast<std::uint32_t>(value);
}

bool readBool(In& archive, const char* name) { return readRaw<bool>(archive, name); }

std::string readString(In& archive, const char* name) { return readRaw<std::string>(archive, name); }

std::uint32_t readEnumNumber(In& archive, const char* name, std::uint32_t maxValue) {
  const std::int64_t value = readInt64(archive, name);
  // Both ends are inclusive: with a maxValue of 2, the numbers 0, 1 and 2 pass, and 3 is refused
  // with "[0 .. 2]" as the valid values.
  if (value < 0 || value > static_cast<std::int64_t>(maxValue)) {
    throw types::JsonFormError(makeError(ErrorId::UTILS_ENUM_VALUE_INVALID,
                                         {{"validValues", fmt::format("[0 .. {}]", maxValue)},
                                          {"member", std::string(name)},
                                          {"value", value}}));
  }
  return static_cast<std::uint32_t>(value);
}

void readNode(In& archive, const char* name, const std::function<void()>& body) {
  // Only entering the node is guarded. Errors from body keep their own member names and are not
  // reworded under this node's name.
  guardKind(name, [&] {
    archive.setNextName(name);
    archive.startNode();
  });
  body();
  archive.finishNode();
}

void writeNode(Out& archive, const char* name, const std::function<void()>& body) {
  // The name must be set before startNode, which uses it for the node being opened; body then
  // writes inside that node until finishNode closes it.
  archive.setNextName(name);
  archive.startNode();
  body();
  archive.finishNode();
}

}  // namespace qor::designblocks::shapejson
