// Named fields of the document forms, on cereal's JSON archives: the one set
// of readers and writers that the block entries, the scene records and the
// other document forms share.
//
// Readers refuse what a document may not carry; every failure is an
// exception and nothing is stored by a read that fails:
// - a missing key is the archive's exception ("JSON Parsing failed - provided
//   NVP (<key>) not found");
// - a value of another JSON kind (a string for a number, a fraction for an
//   integer, a negative number for an unsigned field or an enumeration, a
//   number for an object) is a cereal::Exception "Serialization
//   JSON error - member (<key>) has the wrong type";
// - an integer that does not fit its field, or a number that is not finite
//   (or not finite in single precision for a float), is a cereal::Exception
//   "Serialization JSON error - member (<key>) is out of range" (for the
//   numbers followed by "(not a finite number)" or "(not a finite
//   single-precision number)"); NaN and infinity literals are not JSON and
//   the archive refuses the whole text;
// - an enumeration number above the enumeration's last value is a
//   JsonFormError with "BLOCK.ENUM_VALUE_INVALID" naming the key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <cereal/archives/json.hpp>

#include "engine/types/json_member_seek.h"
#include "engine/utils/function_ref.h"

namespace qor::types::jsonfields {

using Out = cereal::JSONOutputArchive;
using In = cereal::JSONInputArchive;

void writeVersion(Out& archive, int version);
// Fail with a JsonFormError ("BLOCK.VALUE_NOT_FINITE") for a value that is
// not finite.
void writeFloat(Out& archive, const char* name, float value);
void writeDouble(Out& archive, const char* name, double value);
// The scene records write a value that is not finite as 0 instead.
void writeFloatOrZero(Out& archive, const char* name, float value);
void writeDoubleOrZero(Out& archive, const char* name, double value);
void writeInt(Out& archive, const char* name, std::int32_t value);
void writeUint(Out& archive, const char* name, std::uint32_t value);
void writeBool(Out& archive, const char* name, bool value);
void writeString(Out& archive, const char* name, const std::string& value);

// "version" as a 16-bit signed number.
std::int16_t readVersion(In& archive);
// Any finite JSON number; readFloat also requires it to be finite in single
// precision.
float readFloat(In& archive, MemberName name);
double readDouble(In& archive, MemberName name);
std::int64_t readInt64(In& archive, MemberName name);
std::int32_t readInt(In& archive, MemberName name);
std::int16_t readInt16(In& archive, MemberName name);
std::uint32_t readUint(In& archive, MemberName name);
bool readBool(In& archive, MemberName name);
std::string readString(In& archive, MemberName name);
// An enumeration number from 0 to `maxValue`.
std::uint32_t readEnumNumber(In& archive, MemberName name, std::uint32_t maxValue);

template <typename E>
E readEnum(In& archive, MemberName name, E maxValue) {
  return static_cast<E>(readEnumNumber(archive, name, static_cast<std::uint32_t>(maxValue)));
}

// The next element of the current array; `member` names it in failures.
std::uint32_t readUintElement(In& archive, const char* member);
std::string readStringElement(In& archive, const char* member);

// Runs `read`; a wrong-kind failure inside it becomes the wrong-type
// exception naming `member`. The archive's exceptions and JsonFormErrors
// pass unchanged.
void guardKind(const char* member, utils::FunctionRef<void()> read);

[[noreturn]] void failWrongType(const char* member);
[[noreturn]] void failOutOfRange(const char* member);

// A member that has a value form of its own (colour, stroke, size, ...).
template <typename T>
void readObject(In& archive, MemberName name, T& value) {
  T next = value;
  guardKind(name.text, [&] {
    // Found, the member is the archive's next value, read without the
    // archive's compare of its name; not found, the archive's search of the
    // name fails with its error.
    if (seekMember(archive, name)) {
      archive(next);
    } else {
      archive(cereal::make_nvp(name.text, next));
    }
  });
  value = std::move(next);
}

template <typename T>
void writeObject(Out& archive, const char* name, const T& value) {
  archive(cereal::make_nvp(name, value));
}

// Enters the named object or array and runs `body` inside it.
void enterNode(In& archive, MemberName name);
template <typename F>
void readNode(In& archive, MemberName name, F&& body) {
  enterNode(archive, name);
  body();
  archive.finishNode();
}

// Enters the next (unnamed) element of the current array.
template <typename F>
void readElement(In& archive, F&& body) {
  archive.startNode();
  body();
  archive.finishNode();
}

// The same for an element that must be an object or array; `member` names
// the array in a wrong-type failure.
void enterElement(In& archive, const char* member);
template <typename F>
void readElement(In& archive, const char* member, F&& body) {
  enterElement(archive, member);
  body();
  archive.finishNode();
}

// The length of the array the archive is in; `member` names it in failures.
std::size_t loadArraySize(In& archive, const char* member = "array");

// Calls `element(index)` for each element of the named array.
template <typename F>
void readArray(In& archive, MemberName name, F&& element) {
  readNode(archive, name, [&] {
    const std::size_t size = loadArraySize(archive, name.text);
    for (std::size_t i = 0; i < size; ++i) element(i);
  });
}

template <typename F>
void writeNode(Out& archive, const char* name, F&& body) {
  archive.setNextName(name);
  archive.startNode();
  body();
  archive.finishNode();
}

template <typename F>
void writeArray(Out& archive, const char* name, F&& elements) {
  archive.setNextName(name);
  archive.startNode();
  archive.makeArray();
  elements();
  archive.finishNode();
}

// An unnamed object element of the current array.
template <typename F>
void writeElement(Out& archive, F&& body) {
  archive.startNode();
  body();
  archive.finishNode();
}

}  // namespace qor::types::jsonfields
