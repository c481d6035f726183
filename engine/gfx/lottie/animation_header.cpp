/*
 * Streams the JSON text once through a handler that builds no tree, picking out the top-level size
 * and timing numbers. A key at depth 1 arms a pointer to its field, and the next event either
 * stores a number there or disarms it. Members that are absent or not numbers stay unset, so the
 * caller can fall back to the library's values.
 */
#include "engine/gfx/lottie/animation_header.h"

#include <cstdint>
#include <string>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace qor::gfx {

namespace {

// Numbers of the top-level object's members, everything below it skipped.
struct HeaderHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, HeaderHandler> {
  LottieHeader header;
  // Objects and arrays both count, so in {"w":512,"layers":[{"w":9}]} the second "w" arrives at
  // depth 3 and is ignored.
  int depth = 0;
  std::optional<double>* member = nullptr;

  // Receives strings, booleans and null: "w":"512" leaves the width unset.
  bool Default() {
    member = nullptr;
    return true;
  }
  bool number(double value) {
    if (depth == 1 && member != nullptr) *member = value;
    member = nullptr;
    return true;
  }
  bool Int(int value) { return number(value); }
  bool Uint(unsigned value) { return number(value); }
  bool Int64(std::int64_t value) { return number(double(value)); }
  bool Uint64(std::uint64_t value) { return number(double(value)); }
  bool Double(double value) { return number(value); }
  bool Key(const char* name, rapidjson::SizeType length, bool) {
    member = nullptr;
    if (depth != 1) return true;
    const std::string_view key(name, length);
    if (key == "w") member = &header.width;
    if (key == "h") member = &header.height;
    if (key == "ip") member = &header.inPoint;
    if (key == "op") member = &header.outPoint;
    if (key == "fr") member = &header.frameRate;
    return true;
  }
  bool StartObject() {
    member = nullptr;
    ++depth;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool StartArray() {
    member = nullptr;
    ++depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth;
    return true;
  }
};

}  // namespace

LottieHeader readLottieHeader(std::string_view json) {
  HeaderHandler handler;
  rapidjson::MemoryStream stream(json.data(), json.size());
  rapidjson::Reader reader;
  // Nesting is bounded by the checks before (content_check.h); the reader
  // keeps its own stack of what is open.
  if (reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(stream, handler).IsError()) {
    // Fields filled before the error are dropped too, so a broken text never gives a partial
    // header.
    return {};
  }
  return handler.header;
}

}  // namespace qor::gfx
