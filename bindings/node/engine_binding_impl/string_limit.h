// The longest string JavaScript holds. Texts the engine makes (saved
// documents) can be longer; they are refused with a clear error instead of
// failing inside the runtime.
#pragma once

#include <cstddef>

namespace dravik_native {

// V8's limit, in characters. VANTOR_TEST_MAX_STRING_LENGTH, read once, may
// set a lower one, so that tests reach the limit with small documents.
std::size_t longestJavaScriptString();

}  // namespace dravik_native
