// Conversions between JavaScript values and engine values: block ids,
// numbers checked before they are narrowed (checked_numbers.h), texts,
// colours, arrays and bytes.
#pragma once

#include <napi.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/types.h"
#include "bindings/node/engine_binding_impl/checked_numbers.h"

namespace qor::types {
struct Color;
}

namespace dravik_native {

using Block = std::uint32_t;

// Whether a number names a block id: a whole number from 0 to 4294967295,
// or -1, the signed form of the id of no block (4294967295).
bool isBlockId(double number);
// A block id as passed: any other number (NaN, an infinity, a fraction, one
// beyond 32 bits) throws the engine's "BLOCK.PROPERTY_VALUE_OUT_OF_RANGE"
// with the number, since wrapping it would name another block (NaN the
// scene, 2^32 + 7 block 7).
Block toBlock(const Napi::Value& value);
// A history, subscription or request id as passed: any other number than a
// whole one from 0 to 2^32 - 1 throws the engine's
// "BLOCK.PROPERTY_VALUE_OUT_OF_RANGE" naming `what` ("the subscription
// id"), since wrapping it would name another one (2^32 + 7 the id 7).
std::uint32_t toId(const Napi::Value& value, const char* what);
bool toBool(const Napi::Value& value);
// The UTF-8 text of a string.
std::string toString(const Napi::Value& value);

Napi::Value blockToNapiValue(Napi::Env env, Block block);
// A string of all bytes of `text` (a zero byte inside stays part of it).
Napi::String stringToNapiValue(Napi::Env env, const std::string& text);

Napi::Object colorToNapiValue(Napi::Env env, const qor::types::Color& color);
// A colour object: keys it leaves out take their defaults (sRGB, components
// 0, tint 1, empty names). An object with none of the five keys throws a
// TypeError with kColorObjectExpected. With ToEngine, components and a tint
// that are NaN or infinite go to the engine's range test of the colour.
qor::types::Color napiValueToColor(Napi::Env env, const Napi::Object& object,
                                   NonFinite nonFinite = NonFinite::Refuse);
inline constexpr const char* kColorObjectExpected =
    "A color object was expected: { colorSpace, components: { x, y, z, w }, tint, spotColorName, "
    "externalReference } (an { r, g, b, a } object goes to the ...RGBA methods)";
// The most elements an array made here may have: well below what the
// JavaScript runtime can hold (about 2^27 elements, beyond which making one
// ends the process instead of throwing).
inline constexpr std::size_t kLargestNapiArray = std::size_t(1) << 26;
// An array of `length` elements (holes until set); a RangeError above
// kLargestNapiArray.
Napi::Array newNapiArray(Napi::Env env, std::size_t length);
Napi::Array blocksToNapiArray(Napi::Env env, const std::vector<Block>& blocks);
// Every element must be a number (a hole counts as undefined): otherwise a
// TypeError, and no partial list is returned.
std::vector<Block> napiArrayToBlocks(const Napi::Array& array);
Napi::Array stringsToNapiArray(Napi::Env env, const std::vector<std::string>& texts);
// A Uint8Array holding a copy of the bytes.
Napi::Uint8Array dataToNapiUint8Array(Napi::Env env, const qor::types::Data& data);
// A Uint8Array over the bytes themselves, which it keeps alive, for results
// the engine hands over and never reads again (exports); a copy where the
// runtime refuses outside memory.
Napi::Uint8Array handedOverDataToNapiUint8Array(Napi::Env env, const qor::types::Data& data);

}  // namespace dravik_native
