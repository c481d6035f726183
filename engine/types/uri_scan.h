// Recogniser for the URI-reference grammar of RFC 3986: one pass over the
// bytes, no backtracking, no allocation.
#pragma once

#include <cstddef>

namespace qor::types {

struct uri_components {
  struct span {
    std::size_t offset = 0;  // into the scanned text
    std::size_t length = 0;  // 0 when the component is absent or empty
  };
  span scheme;     // without its colon
  span authority;  // without the two slashes; user information included
  span path;
  span query;     // without its question mark
  span fragment;  // without its number sign
};

// Returns 0 when the whole text is a URI-reference (a URI or a relative
// reference) and fills `out`; -1 otherwise, and `out` is then not to be read.
int uri_scan(const char* text, std::size_t length, uri_components* out);

}  // namespace qor::types
