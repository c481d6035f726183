// Field readers and writers for the document entries of the scene, page,
// graphic, group, rectangle and colour fill types, on cereal's JSON
// archives. A missing key is the archive's exception ("JSON Parsing failed -
// provided NVP (<key>) not found"), a value of another JSON kind a
// cereal::Exception starting "Serialization JSON error", a value the engine
// cannot hold (a non-finite or out-of-range number, a number its enumeration
// lacks) an exception naming the key. Nothing is stored by a read that
// fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <cereal/archives/json.hpp>

namespace qor::designblocks::entryjson {

using Out = cereal::JSONOutputArchive;
using In = cereal::JSONInputArchive;

void writeVersion(Out& archive, int version);
// Fails with a types::JsonFormError for a value that is not finite.
void writeFloat(Out& archive, const char* name, float value);
void writeDouble(Out& archive, const char* name, double value);
void writeBool(Out& archive, const char* name, bool value);
void writeString(Out& archive, const char* name, const std::string& value);
void writeUint(Out& archive, const char* name, std::uint32_t value);

// "version" as a 16-bit signed number.
std::int16_t readVersion(In& archive);
// Any JSON number that fits a finite 32-bit float.
float readFloat(In& archive, const char* name);
bool readBool(In& archive, const char* name);
std::string readString(In& archive, const char* name);
std::uint32_t readUint(In& archive, const char* name);
// An enumeration number from 0 to `maxValue`.
std::uint32_t readEnumNumber(In& archive, const char* name, std::uint32_t maxValue);
template <typename E>
E readEnum(In& archive, const char* name, E maxValue) {
  return static_cast<E>(readEnumNumber(archive, name, static_cast<std::uint32_t>(maxValue)));
}

// Runs `read`; a wrong-kind failure inside it becomes a cereal::Exception
// naming `member`.
void guardKind(const char* member, const std::function<void()>& read);

// A member that has a value form of its own (colour, stroke, size, ...).
template <typename T>
void readObject(In& archive, const char* name, T& value) {
  T next = value;
  guardKind(name, [&] { archive(cereal::make_nvp(name, next)); });
  value = std::move(next);
}

// Enters the named object or array and runs `body` inside it.
void readNode(In& archive, const char* name, const std::function<void()>& body);

[[noreturn]] void failOutOfRange(const char* name);

}  // namespace qor::designblocks::entryjson
