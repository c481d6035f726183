// Project-wide RapidJSON configuration. Included into every unit by the build,
// so that cereal's JSON archives and direct RapidJSON users agree.
#pragma once
#ifdef __cplusplus
#include <stdexcept>
#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 1
#endif
#ifndef RAPIDJSON_ASSERT_THROWS
#define RAPIDJSON_ASSERT_THROWS
#endif
#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(x)                                                        \
  if (!(x)) {                                                                      \
    throw ::std::runtime_error("rapidjson internal assertion failure: " #x);      \
  }
#endif
#ifndef RAPIDJSON_WRITE_DEFAULT_FLAGS
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNoFlags
#endif
// Strings and white space are scanned 16 bytes at a time (aligned loads
// that never cross a page, so they may read past the end of a text within
// its last 16 bytes; the address sanitizer would count that as an
// overflow, so its builds scan byte by byte). GCC tells of the sanitizer by
// __SANITIZE_ADDRESS__, Clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QOR_RAPIDJSON_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_RAPIDJSON_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SSE2__) && !defined(QOR_RAPIDJSON_ADDRESS_SANITIZER) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#ifndef RAPIDJSON_PARSE_DEFAULT_FLAGS
#define RAPIDJSON_PARSE_DEFAULT_FLAGS kParseFullPrecisionFlag | kParseIterativeFlag
#endif
// Writing through a std::ostream goes in blocks, not character by character.
#include "engine/utils/rapidjson_ostream_wrapper.h"
#endif
