#include "engine/types/json_fields.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "engine/result/result.h"
#include "engine/types/json_forms.h"
#include "engine/types/json_member_seek.h"

namespace qor::types::jsonfields {

namespace {

[[noreturn]] void failNotFinite(const char* member, const char* precision) {
  throw cereal::Exception(
      fmt::format("Serialization JSON error - member ({}) is out of range (not a finite {}number)", member, precision));
}

void checkWritable(const char* name, double value) {
  if (!std::isfinite(value)) {
    throw JsonFormError(makeError(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", value}, {"member", std::string(name)}}));
  }
}

template <typename T>
T readRaw(In& archive, MemberName name) {
  T value{};
  // A member of the right kind is read in place; anything else goes through
  // the archive's own read, which fails with its own error.
  if (readMemberInPlace(archive, name, value)) return value;
  guardKind(name.text, [&] { archive(cereal::make_nvp(name.text, value)); });
  return value;
}

template <typename T>
T readRawElement(In& archive, const char* member) {
  T value{};
  guardKind(member, [&] { archive(value); });
  return value;
}

template <typename T>
T narrowInteger(std::int64_t value, const char* name) {
  if (!std::in_range<T>(value)) failOutOfRange(name);
  return static_cast<T>(value);
}

}  // namespace

void guardKind(const char* member, utils::FunctionRef<void()> read) {
  try {
    read();
  } catch (const JsonFormError&) {
    throw;
  } catch (const cereal::Exception&) {
    throw;
  } catch (const std::runtime_error&) {
    // The parser's type checks throw plain runtime errors.
    failWrongType(member);
  }
}

void failWrongType(const char* member) {
  throw cereal::Exception(fmt::format("Serialization JSON error - member ({}) has the wrong type", member));
}

void failOutOfRange(const char* member) {
  throw cereal::Exception(fmt::format("Serialization JSON error - member ({}) is out of range", member));
}

namespace {

// A named number, flag or string straight to the writer, as the archive
// writes a name-value pair of one (the name, then the value), without its
// dispatch: the member writers run for every member of every block written.
template <typename T>
void writeNamed(Out& archive, const char* name, const T& value) {
  archive.setNextName(name);
  archive.writeName();
  archive.saveValue(value);
}

}  // namespace

void writeVersion(Out& archive, int version) { writeNamed(archive, "version", version); }

void writeFloat(Out& archive, const char* name, float value) { writeDouble(archive, name, value); }

void writeDouble(Out& archive, const char* name, double value) {
  checkWritable(name, value);
  writeNamed(archive, name, value);
}

void writeFloatOrZero(Out& archive, const char* name, float value) { writeDoubleOrZero(archive, name, value); }

void writeDoubleOrZero(Out& archive, const char* name, double value) {
  writeNamed(archive, name, std::isfinite(value) ? value : 0.0);
}

void writeInt(Out& archive, const char* name, std::int32_t value) { writeNamed(archive, name, int{value}); }

void writeUint(Out& archive, const char* name, std::uint32_t value) { writeNamed(archive, name, unsigned{value}); }

void writeBool(Out& archive, const char* name, bool value) { writeNamed(archive, name, value); }

void writeString(Out& archive, const char* name, const std::string& value) { writeNamed(archive, name, value); }

std::int16_t readVersion(In& archive) { return readInt16(archive, "version"); }

double readDouble(In& archive, MemberName name) {
  const double value = readRaw<double>(archive, name);
  if (!std::isfinite(value)) failNotFinite(name.text, "");
  return value;
}

float readFloat(In& archive, MemberName name) {
  const double value = readRaw<double>(archive, name);
  if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) {
    failNotFinite(name.text, "single-precision ");
  }
  return static_cast<float>(value);
}

std::int64_t readInt64(In& archive, MemberName name) { return readRaw<std::int64_t>(archive, name); }

std::int32_t readInt(In& archive, MemberName name) {
  return narrowInteger<std::int32_t>(readInt64(archive, name), name.text);
}

std::int16_t readInt16(In& archive, MemberName name) {
  return narrowInteger<std::int16_t>(readInt64(archive, name), name.text);
}

namespace {

// A negative number is of the wrong kind for an unsigned field, as the
// parser's own unsigned check has it.
std::uint32_t toUnsigned(std::int64_t value, const char* name) {
  if (value < 0) failWrongType(name);
  return narrowInteger<std::uint32_t>(value, name);
}

}  // namespace

std::uint32_t readUint(In& archive, MemberName name) { return toUnsigned(readInt64(archive, name), name.text); }

bool readBool(In& archive, MemberName name) { return readRaw<bool>(archive, name); }

std::string readString(In& archive, MemberName name) { return readRaw<std::string>(archive, name); }

std::uint32_t readEnumNumber(In& archive, MemberName name, std::uint32_t maxValue) {
  const std::uint32_t number = readUint(archive, name);
  if (number > maxValue) {
    throw JsonFormError(makeError(ErrorId::BLOCK_ENUM_VALUE_INVALID,
                                  {{"value", std::int64_t{number}}, {"property", std::string(name.text)}}));
  }
  return number;
}

std::uint32_t readUintElement(In& archive, const char* member) {
  return toUnsigned(readRawElement<std::int64_t>(archive, member), member);
}

std::string readStringElement(In& archive, const char* member) { return readRawElement<std::string>(archive, member); }

void enterNode(In& archive, MemberName name) {
  guardKind(name.text, [&] {
    // Where the member is found, the archive is on it: the archive's own
    // look at the name would only compare it again. Where it is not, the
    // name goes to the archive, whose search then fails with its error.
    if (!seekMember(archive, name)) archive.setNextName(name.text);
    archive.startNode();
  });
}

void enterElement(In& archive, const char* member) {
  guardKind(member, [&] { archive.startNode(); });
}

std::size_t loadArraySize(In& archive, const char* member) {
  cereal::size_type size = 0;
  guardKind(member, [&] { archive.loadSize(size); });
  return static_cast<std::size_t>(size);
}

}  // namespace qor::types::jsonfields
