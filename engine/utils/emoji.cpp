/*
 * Asks ICU first whether the whole text is an RGI emoji, then falls back to a single pictographic
 * character filtered by block.
 */
#include "engine/utils/emoji.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace qor::utils {

bool isEmoji(const icu::UnicodeString& text) {
  const UChar* units = text.getBuffer();
  if (units == nullptr) return false;
  const int32_t length = text.length();
  if (u_stringHasBinaryProperty(units, length, UCHAR_RGI_EMOJI)) return true;
  if (!u_stringHasBinaryProperty(units, length, UCHAR_EXTENDED_PICTOGRAPHIC)) return false;
  // Only bare signs get here: U+00A9 alone is refused, while U+00A9 U+FE0F has already passed as
  // RGI.
  const UChar32 first = text.char32At(0);
  const bool latin1Supplement = first >= 0x0080 && first <= 0x00FF;
  const bool letterlikeSymbols = first >= 0x2100 && first <= 0x214F;
  return !latin1Supplement && !letterlikeSymbols;
}

}  // namespace qor::utils
