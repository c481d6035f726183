// Reading a property key with one Node-API call: the text is copied into a
// stack buffer and the string built from it keeps short keys in its inline
// storage, so reading "opacity" allocates nothing. The same call is the
// string test: a value that is not a string is reported, not thrown, so the
// caller can throw its own TypeError. Longer texts take the general path.
#pragma once

#include <napi.h>

#include <string>

namespace dravik_native {

// The UTF-8 text of `value` into `text`; false (and `text` untouched) when
// the value is not a string.
bool readKeyString(const Napi::Value& value, std::string& text);

}  // namespace dravik_native
