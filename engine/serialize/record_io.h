// The named values of document records, on cereal's JSON archives. Readers
// refuse what a document may not carry: a value of another JSON kind,
// numbers that do not fit their field or are not finite, and enumeration
// numbers outside the enumeration. Failures are exceptions (a missing key is
// the archive's "JSON Parsing failed - provided NVP (<key>) not found", any
// other a cereal::Exception naming the key); the document loaders turn them
// into their load error.
#pragma once

#include <cstdint>
#include <string>

#include <cereal/archives/json.hpp>

namespace qor::serialize::recordio {

using Out = cereal::JSONOutputArchive;
using In = cereal::JSONInputArchive;

void writeVersion(Out& archive, int version);
// A value that is not finite is written as 0.
void writeFloat(Out& archive, const char* name, float value);
void writeDouble(Out& archive, const char* name, double value);
void writeInt(Out& archive, const char* name, std::int32_t value);
void writeUint(Out& archive, const char* name, std::uint32_t value);
void writeBool(Out& archive, const char* name, bool value);
void writeString(Out& archive, const char* name, const std::string& value);

// "version" as a 16-bit signed number.
std::int16_t readVersion(In& archive);
// Any JSON number that is finite in single precision.
float readFloat(In& archive, const char* name);
double readDouble(In& archive, const char* name);
std::int32_t readInt(In& archive, const char* name);
std::int16_t readInt16(In& archive, const char* name);
std::uint32_t readUint(In& archive, const char* name);
bool readBool(In& archive, const char* name);
std::string readString(In& archive, const char* name);
// An enumeration number from 0 to `maxValue`.
std::uint32_t readEnumNumber(In& archive, const char* name, std::uint32_t maxValue);

template <typename E>
E readEnum(In& archive, const char* name, E maxValue) {
  return static_cast<E>(readEnumNumber(archive, name, static_cast<std::uint32_t>(maxValue)));
}

// The next element of the current array.
std::uint32_t readUintElement(In& archive, const char* member);
std::string readStringElement(In& archive, const char* member);

// Enters the named object or array, runs `body` inside it.
template <typename F>
void readNode(In& archive, const char* name, F&& body) {
  archive.setNextName(name);
  archive.startNode();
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

// Calls `element(index)` for each element of the named array.
std::size_t loadArraySize(In& archive);
template <typename F>
void readArray(In& archive, const char* name, F&& element) {
  readNode(archive, name, [&] {
    const std::size_t size = loadArraySize(archive);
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

[[noreturn]] void failWrongType(const char* member);
[[noreturn]] void failOutOfRange(const char* member);

}  // namespace qor::serialize::recordio
