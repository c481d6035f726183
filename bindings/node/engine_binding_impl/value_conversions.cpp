#include "bindings/node/engine_binding_impl/value_conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "api/host_support.h"
#include "api/types.h"
#include "bindings/node/engine_binding_impl/ascii_text.h"
#include "bindings/node/engine_binding_impl/engine_results.h"

namespace dravik_native {

bool isBlockId(double number) {
  return number == -1.0 || (number >= 0.0 && number <= 4294967295.0 && std::trunc(number) == number);
}

Block toBlock(const Napi::Value& value) {
  const double number = value.ToNumber().DoubleValue();
  if (!isBlockId(number)) {
    throw engineError(value.Env(),
                      qor::makeError(qor::ErrorId::BLOCK_PROPERTY_VALUE_OUT_OF_RANGE,
                                     {{"value", number},
                                      {"property", std::string("the block id")},
                                      {"range", std::string("a whole number from 0 to 4294967295 (-1 names no block)")}}));
  }
  return number == -1.0 ? Block{4294967295u} : static_cast<Block>(number);
}

std::uint32_t toId(const Napi::Value& value, const char* what) {
  const double number = value.ToNumber().DoubleValue();
  if (!(number >= 0.0 && number <= 4294967295.0 && std::trunc(number) == number)) {
    throw engineError(value.Env(), qor::makeError(qor::ErrorId::BLOCK_PROPERTY_VALUE_OUT_OF_RANGE,
                                                  {{"value", number},
                                                   {"property", std::string(what)},
                                                   {"range", std::string("a whole number from 0 to 4294967295")}}));
  }
  return static_cast<std::uint32_t>(number);
}

bool toBool(const Napi::Value& value) { return value.As<Napi::Boolean>().Value(); }
namespace {

// Texts of at least this many bytes keep their spare room: the untouched
// rest of a large buffer is address space, never written. Smaller ones are
// trimmed, so that texts kept in the engine do not hold twice their size.
constexpr std::size_t kLargeText = std::size_t{1} << 20;
// Texts from this many UTF-16 units up to kOnePassLastUnits are written
// once, into three bytes per unit. Buffers of at least this size are fresh
// mappings of the system's either way (the allocator maps anything above
// 32 MiB on its own), where the room beyond the bytes written is address
// space only; smaller buffers are reused from the heap, where three times
// the room would make each one a fresh mapping, faulted in page by page.
constexpr std::size_t kOnePassFirstUnits = std::size_t{32} << 20;
// Above this many units (hundreds of megabytes) a text is not given three
// times its size in address space on a guess.
constexpr std::size_t kOnePassLastUnits = std::size_t{1} << 27;

void trimTextRoom(std::string& text) {
  if (text.size() < kLargeText) text.shrink_to_fit();
}

}  // namespace

// Each UTF-16 unit becomes at most three UTF-8 bytes (a surrogate pair four
// for two units; an unpaired surrogate the three of U+FFFD), so a buffer of
// three bytes per unit takes any text in one write, without measuring its
// UTF-8 length first or clearing the buffer; only the bytes written are
// touched. Large texts (documents) are written so, once. Other texts are
// written into one byte per unit first, which holds all of an ASCII text;
// only a text that needs more (the write ends early, or holds other bytes)
// is written again into three.
std::string toString(const Napi::Value& value) {
  const napi_env env = value.Env();
  std::size_t units = 0;
  NAPI_THROW_IF_FAILED(env, napi_get_value_string_utf16(env, value, nullptr, 0, &units), std::string());
  napi_status status = napi_ok;
  auto writeInto = [&](std::string& text, std::size_t room) {
    text.resize_and_overwrite(room, [&](char* data, std::size_t) {
      qor::host::adviseHugePages(data, room);
      std::size_t written = 0;
      // room + 1: the buffer has room for the terminating NUL napi writes.
      status = napi_get_value_string_utf8(env, value, data, room + 1, &written);
      return status == napi_ok ? written : 0;
    });
  };
  std::string text;
  if (units < kOnePassFirstUnits || units > kOnePassLastUnits) {
    writeInto(text, units);
    NAPI_THROW_IF_FAILED(env, status, std::string());
    if (text.size() == units && isAsciiBytes(text.data(), text.size())) {
      trimTextRoom(text);
      return text;
    }
    text = std::string();
  }
  writeInto(text, units * 3);
  NAPI_THROW_IF_FAILED(env, status, std::string());
  trimTextRoom(text);
  return text;
}

Napi::Value blockToNapiValue(Napi::Env env, Block block) { return Napi::Number::New(env, static_cast<double>(block)); }

Napi::String stringToNapiValue(Napi::Env env, const std::string& text) {
  return Napi::String::New(env, text.data(), text.size());
}

Napi::Object colorToNapiValue(Napi::Env env, const qor::types::Color& color) {
  auto object = Napi::Object::New(env);
  object.Set("colorSpace", Napi::Number::New(env, static_cast<double>(color.colorSpace)));
  auto components = Napi::Object::New(env);
  components.Set("x", Napi::Number::New(env, color.components.x));
  components.Set("y", Napi::Number::New(env, color.components.y));
  components.Set("z", Napi::Number::New(env, color.components.z));
  components.Set("w", Napi::Number::New(env, color.components.w));
  object.Set("components", components);
  object.Set("spotColorName", stringToNapiValue(env, color.spotColorName));
  object.Set("tint", Napi::Number::New(env, color.tint));
  object.Set("externalReference", stringToNapiValue(env, color.externalReference));
  return object;
}

qor::types::Color napiValueToColor(Napi::Env env, const Napi::Object& object, NonFinite nonFinite) {
  // Keys left out take their defaults, but an object with none of them is
  // not a colour at all (such as the {r, g, b, a} of the RGBA getters): it
  // would be stored as transparent black without a word.
  constexpr const char* kColorKeys[] = {"colorSpace", "components", "tint", "spotColorName", "externalReference"};
  if (std::none_of(std::begin(kColorKeys), std::end(kColorKeys), [&](const char* key) { return object.Has(key); })) {
    throw argumentError(env, kColorObjectExpected);
  }
  qor::types::Color color;  // sRGB, components 0, tint 1, empty texts
  // Number reads below throw node-addon-api's TypeError for a non-number.
  const auto readNumber = [](const Napi::Value& value) { return value.As<Napi::Number>(); };
  const auto requireNumber = [](const Napi::Value& value) {
    if (!value.IsNumber()) {
      throw argumentError(value.Env(), "A number was expected");
    }
  };
  if (object.Has("colorSpace")) {
    const Napi::Value value = object.Get("colorSpace");
    requireNumber(value);
    // Checked before it is narrowed: -1 or 256 would wrap into the byte of a
    // colour space (the engine refuses the other bytes that are none).
    const double space = readNumber(value).DoubleValue();
    if (!(space >= 0.0 && space <= 255.0) || space != std::trunc(space)) {
      throw engineError(env, qor::makeError(qor::ErrorId::BLOCK_COLOR_SPACE_INVALID, {{"value", space}}));
    }
    color.colorSpace = static_cast<qor::types::ColorSpace>(static_cast<std::uint8_t>(space));
  }
  if (object.Has("components")) {
    const Napi::Value components = object.Get("components");
    if (components.IsObject()) {
      const auto fieldsObject = components.As<Napi::Object>();
      const std::pair<const char*, float*> fields[] = {{"x", &color.components.x},
                                                       {"y", &color.components.y},
                                                       {"z", &color.components.z},
                                                       {"w", &color.components.w}};
      for (const auto& [key, target] : fields) {
        if (!fieldsObject.Has(key)) continue;
        const Napi::Value value = fieldsObject.Get(key);
        requireNumber(value);
        *target = toFloat(value, std::string("components.") + key, nonFinite);
      }
    }
  }
  if (object.Has("spotColorName")) {
    const Napi::Value value = object.Get("spotColorName");
    if (value.IsString()) color.spotColorName = value.As<Napi::String>().Utf8Value();
  }
  if (object.Has("tint")) {
    const Napi::Value value = object.Get("tint");
    requireNumber(value);
    color.tint = toFloat(value, "tint", nonFinite);
  }
  if (object.Has("externalReference")) {
    const Napi::Value value = object.Get("externalReference");
    if (value.IsString()) color.externalReference = value.As<Napi::String>().Utf8Value();
  }
  return color;
}

Napi::Array newNapiArray(Napi::Env env, std::size_t length) {
  if (length > kLargestNapiArray) {
    const std::string found = "An array of " + std::to_string(length) + " elements is more than the " +
                              std::to_string(kLargestNapiArray) + " a result may hold";
    Napi::RangeError error =
        Napi::RangeError::New(env, catalogueError(env, qor::ErrorId::BINDING_RESULT_TOO_LARGE, found).Message());
    giveCode(error, qor::ErrorId::BINDING_RESULT_TOO_LARGE);
    throw error;
  }
  return Napi::Array::New(env, length);
}

Napi::Array blocksToNapiArray(Napi::Env env, const std::vector<Block>& blocks) {
  auto array = newNapiArray(env, blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    array.Set(static_cast<std::uint32_t>(i), blockToNapiValue(env, blocks[i]));
  }
  return array;
}

std::vector<Block> napiArrayToBlocks(const Napi::Array& array) {
  std::vector<Block> blocks;
  // Room only for what a sparse array can really hold: a huge length with no
  // elements ends at its first hole, not in an allocation failure. The
  // length is read again before each element, since an element's getter may
  // change it.
  blocks.reserve(std::min<std::uint32_t>(array.Length(), 4096));
  for (std::uint32_t i = 0; i < array.Length(); ++i) {
    const Napi::Value element = array.Get(i);
    if (!element.IsNumber()) throw argumentError(array.Env(), "A number was expected");
    blocks.push_back(toBlock(element));
  }
  return blocks;
}

Napi::Array stringsToNapiArray(Napi::Env env, const std::vector<std::string>& texts) {
  auto array = newNapiArray(env, texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    array.Set(static_cast<std::uint32_t>(i), stringToNapiValue(env, texts[i]));
  }
  return array;
}

Napi::Uint8Array dataToNapiUint8Array(Napi::Env env, const qor::types::Data& data) {
  auto buffer = Napi::ArrayBuffer::New(env, data.size);
  if (data.size > 0) std::memcpy(buffer.Data(), data.bytes.get(), data.size);
  return Napi::Uint8Array::New(env, data.size, buffer, 0);
}

Napi::Uint8Array handedOverDataToNapiUint8Array(Napi::Env env, const qor::types::Data& data) {
  if (data.size == 0 || !data.bytes) return dataToNapiUint8Array(env, data);
  auto* owner = new std::shared_ptr<std::byte[]>(data.bytes);
  napi_value buffer = nullptr;
  const napi_status status = napi_create_external_arraybuffer(
      env, data.bytes.get(), data.size,
      [](napi_env, void*, void* hint) { delete static_cast<std::shared_ptr<std::byte[]>*>(hint); }, owner, &buffer);
  if (status != napi_ok) {
    delete owner;
    return dataToNapiUint8Array(env, data);
  }
  return Napi::Uint8Array::New(env, data.size, Napi::ArrayBuffer(env, buffer), 0);
}

}  // namespace dravik_native
