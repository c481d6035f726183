// Letter case of text: upper, lower and title case of UTF-8 text in the
// default locale.
#pragma once

#include <string>
#include <string_view>

#include "engine/model/text/text_enums.h"

namespace qor::text {

// The text in the case; Normal gives it unchanged. Title case upper-cases
// the first letter of every word (ICU word breaks) and lower-cases the rest.
// Ill-formed UTF-8 becomes U+FFFD in changed text.
std::string applyTextCase(std::string_view text, TextCase textCase);

}  // namespace qor::text
