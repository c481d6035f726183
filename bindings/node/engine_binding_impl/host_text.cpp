#include "bindings/node/engine_binding_impl/host_text.h"

#include <algorithm>

#include "bindings/node/engine_binding_impl/ascii_text.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

HostText::HostText(const Napi::Value& string) : string_(string) {
  std::size_t units = 0;
  if (napi_get_value_string_utf16(string.Env(), string, nullptr, 0, &units) != napi_ok) units = 0;
  chunks_.length = units;
  // A string's methods are those of its wrapper object.
  if (Napi::Value found = string.ToObject().Get("slice"); found.IsFunction()) slice_ = found.As<Napi::Function>();
  chunks_.read = [this](std::size_t from, std::size_t count) { return read(from, count); };
  chunks_.wholeInto = [this](const std::function<char*(std::size_t)>& room) { return writeWhole(room); };
}

// A chunk is a slice of the string (the runtime's slices share the
// string's characters) written as UTF-8 into a buffer used again for every
// chunk: three bytes per unit hold any chunk in one write.
std::string_view HostText::read(std::size_t from, std::size_t count) {
  const Napi::Env env = string_.Env();
  if (from >= chunks_.length) return {};
  count = std::min(count, chunks_.length - from);
  // A chunk's handles go with this scope: the thousands of chunks of a
  // document make none that outlive their read.
  const Napi::HandleScope scope(env);
  napi_value chunk = string_;
  if (from != 0 || count != chunks_.length) {
    if (slice_.IsEmpty()) return {};
    napi_value sliced = nullptr;
    const napi_value args[] = {Napi::Number::New(env, static_cast<double>(from)),
                               Napi::Number::New(env, static_cast<double>(from + count))};
    if (napi_call_function(env, string_, slice_, 2, args, &sliced) != napi_ok) return {};
    chunk = sliced;
  }
  const std::size_t room = count * 3;
  std::size_t written = 0;
  chunk_.resize_and_overwrite(room, [&](char* data, std::size_t) {
    if (napi_get_value_string_utf8(env, chunk, data, room + 1, &written) != napi_ok) written = 0;
    return written;
  });
  return chunk_;
}

// Each UTF-16 unit becomes at most three UTF-8 bytes, so room of three
// bytes per unit takes any text in one write; only the bytes written are
// touched. A text longer than a few hundred megabytes is written into one
// byte per unit first, which holds all of an ASCII text (a document as
// saved), and only where that falls short into three.
std::size_t HostText::writeWhole(const std::function<char*(std::size_t)>& room) const {
  constexpr std::size_t kOnePassLastUnits = std::size_t{1} << 27;
  const napi_env env = string_.Env();
  const std::size_t units = chunks_.length;
  char* data = nullptr;
  const auto writeInto = [&](std::size_t bytes) -> std::size_t {
    data = room(bytes + 1);
    std::size_t written = 0;
    if (data == nullptr) return 0;
    // bytes + 1: napi writes a NUL after the text.
    if (napi_get_value_string_utf8(env, string_, data, bytes + 1, &written) != napi_ok) written = 0;
    data[written] = '\0';
    return written;
  };
  if (units > kOnePassLastUnits) {
    const std::size_t written = writeInto(units);
    if (written == units && isAsciiBytes(data, written)) return written;
  }
  return writeInto(units * 3);
}

}  // namespace dravik_native
