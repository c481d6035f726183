// Text from outside made valid UTF-8: each ill-formed piece (a lone or
// stray byte, an overlong form, a cut sequence, an encoded surrogate or a
// code point above U+10FFFF) becomes U+FFFD, one for each maximal part of
// a sequence that could have begun well, as the Unicode standard recommends
// and as a JavaScript engine decodes the bytes. Valid text stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace qor::utils {

bool isValidUtf8(std::string_view text);

std::string repairedUtf8(std::string_view text);

}  // namespace qor::utils
