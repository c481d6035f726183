#include "bindings/node/engine_binding_impl/key_text.h"

#include <array>

namespace dravik_native {

bool readKeyString(const Napi::Value& value, std::string& text) {
  std::array<char, 64> buffer;
  std::size_t length = 0;
  const napi_status status = napi_get_value_string_utf8(value.Env(), value, buffer.data(), buffer.size(), &length);
  if (status == napi_string_expected) return false;
  NAPI_THROW_IF_FAILED(value.Env(), status, false);
  // The copy stops before a character that does not fit whole (up to four
  // bytes) and the terminating zero: a text that came that close to the end
  // may have been cut, so it is read again whole.
  if (length + 4 < buffer.size() - 1) {
    text.assign(buffer.data(), length);
  } else {
    text = value.As<Napi::String>().Utf8Value();
  }
  return true;
}

}  // namespace dravik_native
