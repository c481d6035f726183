#include "bindings/node/engine_binding_impl/host_text.h"

#include <algorithm>

#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

HostText::HostText(const Napi::Value& string) : string_(string) {
  std::size_t units = 0;
  if (napi_get_value_string_utf16(string.Env(), string, nullptr, 0, &units) != napi_ok) units = 0;
  pieces_.length = units;
  // A string's methods are those of its wrapper object.
  if (Napi::Value found = string.ToObject().Get("slice"); found.IsFunction()) slice_ = found.As<Napi::Function>();
  pieces_.read = [this](std::size_t from, std::size_t count) { return read(from, count); };
  pieces_.whole = [this] { return toString(string_); };
}

// A piece is a slice of the string (the runtime's slices share the
// string's characters) written as UTF-8 into a buffer used again for every
// piece: three bytes per unit hold any piece in one write.
std::string_view HostText::read(std::size_t from, std::size_t count) {
  const Napi::Env env = string_.Env();
  if (from >= pieces_.length) return {};
  count = std::min(count, pieces_.length - from);
  // A piece's handles go with this scope: the thousands of pieces of a
  // document make none that outlive their read.
  const Napi::HandleScope scope(env);
  napi_value piece = string_;
  if (from != 0 || count != pieces_.length) {
    if (slice_.IsEmpty()) return {};
    napi_value sliced = nullptr;
    const napi_value args[] = {Napi::Number::New(env, static_cast<double>(from)),
                               Napi::Number::New(env, static_cast<double>(from + count))};
    if (napi_call_function(env, string_, slice_, 2, args, &sliced) != napi_ok) return {};
    piece = sliced;
  }
  const std::size_t room = count * 3;
  std::size_t written = 0;
  piece_.resize_and_overwrite(room, [&](char* data, std::size_t) {
    if (napi_get_value_string_utf8(env, piece, data, room + 1, &written) != napi_ok) written = 0;
    return written;
  });
  return piece_;
}

}  // namespace dravik_native
