// Writing texts into URIs: percent-encoding of the bytes a URI may not hold
// as they are.
#pragma once

#include <string>
#include <string_view>

namespace qor::types {

// `text` with every byte above "~" (everything beyond ASCII, the bytes of
// UTF-8 sequences included) written as "%" and two upper-case hexadecimal
// digits; all other bytes stay as they are.
std::string percentEncodeBeyondAscii(std::string_view text);

// The "file" URI of an absolute local path ("/srv/a b" gives
// "file:///srv/a%20b"): every byte that a URI's path does not hold as
// itself ("%", "?", "#", spaces, controls, bytes beyond ASCII...) is
// percent-encoded, so that the path decodes back to `path` exactly.
std::string fileUriOfPath(std::string_view path);

// Whether every byte of `path` stands for itself in the path of a URI, so
// that fileUriOfPath encodes none of them ("/srv/assets" does, "/srv/a#b"
// and "/srv/a b" do not).
bool holdsOnlyUriPathCharacters(std::string_view path);

}  // namespace qor::types
