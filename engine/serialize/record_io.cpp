/*
 * Reads and writes single named values on cereal's JSON archives, with the checks cereal does not
 * make itself. Integers and floats are read in a wide type, compared with the limits of the narrow
 * one and only then cast. Each failure leaves as a cereal::Exception, so callers have one kind to
 * catch. Array elements have no name of their own, and the caller passes one for the message.
 */
#include "engine/serialize/record_io.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

namespace qor::serialize::recordio {

namespace {

// A value of another JSON kind makes the parser's checks throw a plain
// runtime error; it becomes an archive exception naming the member.
template <typename F>
void guarded(const char* member, F&& read) {
  // cereal::Exception derives from std::runtime_error, so it has to be caught first. In the other
  // order a missing key would be reported as a value of the wrong type.
  try {
    read();
  } catch (const cereal::Exception&) {
    throw;
  } catch (const std::runtime_error&) {
    failWrongType(member);
  }
}

template <typename T>
void readRaw(In& archive, const char* name, T& value) {
  guarded(name, [&] { archive(cereal::make_nvp(name, value)); });
}

// Reads 64 bits so that the callers' range checks see the number as written. A version of 70000 is
// refused, where a plain cast to 16 bits would turn it into 4464.
std::int64_t readInteger(In& archive, const char* name) {
  std::int64_t value = 0;
  readRaw(archive, name, value);
  return value;
}

}  // namespace

void failWrongType(const char* member) {
  throw cereal::Exception(fmt::format("Serialization JSON error - member ({}) has the wrong type", member));
}

void failOutOfRange(const char* member) {
  throw cereal::Exception(fmt::format("Serialization JSON error - member ({}) is out of range", member));
}

void writeVersion(Out& archive, int version) { archive(cereal::make_nvp("version", version)); }

void writeFloat(Out& archive, const char* name, float value) {
  // JSON has no form for infinity or NaN; written as they are, they would make a document no
  // reader takes.
  double wide = std::isfinite(value) ? value : 0.0;
  archive(cereal::make_nvp(name, wide));
}

void writeDouble(Out& archive, const char* name, double value) {
  double wide = std::isfinite(value) ? value : 0.0;
  archive(cereal::make_nvp(name, wide));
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

std::int16_t readVersion(In& archive) { return readInt16(archive, "version"); }

float readFloat(In& archive, const char* name) {
  const double value = readDouble(archive, name);
  // Tested before the cast, which is undefined for a double beyond float's range: 1e39 is finite
  // for readDouble() but is refused here. The negated form would also refuse NaN.
  if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) failOutOfRange(name);
  return static_cast<float>(value);
}

double readDouble(In& archive, const char* name) {
  double value = 0.0;
  readRaw(archive, name, value);
  if (!std::isfinite(value)) failOutOfRange(name);
  return value;
}

std::int32_t readInt(In& archive, const char* name) {
  const std::int64_t value = readInteger(archive, name);
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    failOutOfRange(name);
  }
  return static_cast<std::int32_t>(value);
}

std::int16_t readInt16(In& archive, const char* name) {
  const std::int64_t value = readInteger(archive, name);
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
    failOutOfRange(name);
  }
  return static_cast<std::int16_t>(value);
}

std::uint32_t readUint(In& archive, const char* name) {
  std::uint64_t value = 0;
  readRaw(archive, name, value);
  // 4294967295 still passes and 4294967296 is refused.
  if (value > std::numeric_limits<std::uint32_t>::max()) failOutOfRange(name);
  return static_cast<std::uint32_t>(value);
}

bool readBool(In& archive, const char* name) {
  bool value = false;
  readRaw(archive, name, value);
  return value;
}

std::string readString(In& archive, const char* name) {
  std::string value;
  readRaw(archive, name, value);
  return value;
}

std::uint32_t readEnumNumber(In& archive, const char* name, std::uint32_t maxValue) {
  const std::uint32_t value = readUint(archive, name);
  // The limit itself is allowed: with a `maxValue` of 3, 3 passes and 4 fails. Gaps between the
  // enumeration's numbers are not looked for.
  if (value > maxValue) failOutOfRange(name);
  return value;
}

std::uint32_t readUintElement(In& archive, const char* member) {
  std::uint64_t value = 0;
  // Without a name the archive takes the element it stands at and steps on, so elements have to be
  // read in their order.
  guarded(member, [&] { archive(value); });
  if (value > std::numeric_limits<std::uint32_t>::max()) failOutOfRange(member);
  return static_cast<std::uint32_t>(value);
}

std::string readStringElement(In& archive, const char* member) {
  std::string value;
  guarded(member, [&] { archive(value); });
  return value;
}

// Has to be called with the array's node already entered, as readArray() does, because loadSize()
// measures the node the archive is in. The array's name is not known here, so the error says just
// "array".
std::size_t loadArraySize(In& archive) {
  cereal::size_type size = 0;
  try {
    archive.loadSize(size);
  } catch (const cereal::Exception&) {
    throw;
  } catch (const std::runtime_error&) {
    failWrongType("array");
  }
  return static_cast<std::size_t>(size);
}

}  // namespace qor::serialize::recordio
