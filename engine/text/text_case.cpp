/*
 * Changes the case of UTF-8 text by converting it to ICU's UTF-16 string, mapping it there by the
 * default locale's rules and converting it back; the byte length may change, so offsets into the
 * old text need not fit the result.
 */
#include "engine/text/text_case.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>

namespace qor::text {

std::string applyTextCase(std::string_view text, TextCase textCase) {
  // Leaving early hands the bytes back untouched, so ill-formed sequences survive here, unlike on
  // the way through UTF-16 below.
  if (textCase == TextCase::Normal || text.empty()) return std::string(text);
  icu::UnicodeString units = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
  switch (textCase) {
    case TextCase::Uppercase: units.toUpper(icu::Locale::getDefault()); break;
    case TextCase::Lowercase: units.toLower(icu::Locale::getDefault()); break;
    case TextCase::Titlecase: {
      UErrorCode status = U_ZERO_ERROR;
      std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), status));
      if (U_FAILURE(status)) {
        std::printf("Error when creating break iterator: %d\n", int(status));
        words.reset();
      }
      // Without an iterator of its own ICU uses its word iterator.
      units.toTitle(words.get(), icu::Locale::getDefault());
      break;
    }
    case TextCase::Normal: break;
  }
  std::string out;
  units.toUTF8String(out);
  return out;
}

}  // namespace qor::text
