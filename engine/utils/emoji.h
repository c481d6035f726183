// Emoji detection on grapheme clusters.
#pragma once

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class UnicodeString;
U_NAMESPACE_END

namespace qor::utils {

// True when the text is an RGI emoji, or is an extended pictographic
// character outside the Latin-1 Supplement and Letterlike Symbols blocks
// (so that signs such as the copyright sign or the trade mark sign, which
// fonts for text carry, do not count).
bool isEmoji(const icu::UnicodeString& text);

}  // namespace qor::utils
