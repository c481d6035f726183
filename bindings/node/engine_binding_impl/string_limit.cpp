/*
 * Works out the longest permitted string on the first call, from V8's limit or a lower value in
 * the environment, and returns that stored number on later calls.
 */
#include "bindings/node/engine_binding_impl/string_limit.h"

#include <v8-primitive.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace dravik_native {

namespace {

std::size_t readLimit() {
  const auto limit = static_cast<std::size_t>(v8::String::kMaxLength);
  const char* lowered = std::getenv("VANTOR_TEST_MAX_STRING_LENGTH");
  if (lowered == nullptr) return limit;
  std::size_t value = 0;
  const char* end = lowered + std::strlen(lowered);
  // from_chars takes no leading space or plus sign, and the test on stop turns down trailing text:
  // "12abc" parses 12 but keeps V8's limit. "0" is accepted.
  const auto [stop, error] = std::from_chars(lowered, end, value);
  // Only a whole number below the real limit counts.
  if (error != std::errc{} || stop != end || value >= limit) return limit;
  return value;
}

}  // namespace

std::size_t longestJavaScriptString() {
  // The static is initialised on the first call, under the language's thread-safe guarantee, so
  // changing the variable later has no effect.
  static const std::size_t limit = readLimit();
  return limit;
}

}  // namespace dravik_native
