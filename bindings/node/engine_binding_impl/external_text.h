// Large ASCII texts handed to JavaScript without copying them: the string's
// characters stay in the engine's buffer, which the string owns and frees
// when JavaScript collects it.
#pragma once

#include <string>

#include <napi.h>

#include "api/types.h"

namespace dravik_native {

// A JavaScript string of `text`, which must be ASCII (each byte is one
// Latin-1 character). Large texts move into a string whose characters are
// not copied; small ones, and every text where the runtime offers no such
// strings, are copied. `text` is left empty either way.
Napi::Value takeAsciiText(Napi::Env env, std::string&& text);
// The same for a text in a kept block: the string owns the block, and its
// collection gives it back to the kept blocks for the next large buffer.
// A copied text's block goes back at once.
Napi::Value takeAsciiText(Napi::Env env, qor::types::KeptText&& text);

}  // namespace dravik_native
