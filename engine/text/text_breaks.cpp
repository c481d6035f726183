#include "engine/text/text_breaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

#include "engine/text/shaped_text_block.h"

namespace qor::text {

namespace {

// Runs the iterator over the text (byte offsets, as a UTF-8 UText gives
// them) and calls `visit(offset, ruleStatus)` for every boundary after 0.
template <typename Visit>
bool walkBoundaries(icu::BreakIterator* iterator, const std::string& text, Visit&& visit) {
  if (iterator == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return false;
  iterator->setText(utext, status);
  const bool ok = U_SUCCESS(status);
  if (ok) {
    for (std::int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next()) {
      visit(at, iterator->getRuleStatus());
    }
  }
  utext_close(utext);
  return ok;
}

}  // namespace

std::vector<std::uint8_t> lineBreakCodes(const std::string& text, const std::string& language) {
  const std::size_t n = text.size();
  std::vector<std::uint8_t> codes(n + 1, kBreakNone);
  // Bytes before the last byte of a character are inside it.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::int32_t p = 0; p < std::int32_t(n);) {
    const std::int32_t start = p;
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(bytes, p, std::int32_t(n), c);
    for (std::int32_t i = start; i + 1 < p; ++i) codes[std::size_t(i)] = kBreakInsideChar;
  }
  codes[n] = kBreakEndOfText;
  if (n == 0) return codes;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createLineInstance(icu::Locale(language.empty() ? "en" : language.c_str()), status));
  if (U_FAILURE(status)) return codes;
  walkBoundaries(iterator.get(), text, [&](std::int32_t at, std::int32_t ruleStatus) {
    if (at <= 0 || at > std::int32_t(n)) return;
    const bool hard = ruleStatus >= UBRK_LINE_HARD && ruleStatus < UBRK_LINE_HARD_LIMIT;
    // ICU reports the end of every text as a boundary: it is a break only
    // after a line break character, or the last word would end before the
    // end-of-text position and make a line of its own.
    if (at == std::int32_t(n) && !hard) return;
    codes[std::size_t(at - 1)] = hard ? kBreakMandatory : kBreakAllowed;
  });
  return codes;
}

std::vector<std::int32_t> graphemeBoundaries(const std::string& text) {
  std::vector<std::int32_t> boundaries{0};
  if (text.empty()) return boundaries;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  const bool ok = U_SUCCESS(status) &&
                  walkBoundaries(iterator.get(), text, [&](std::int32_t at, std::int32_t) { boundaries.push_back(at); });
  if (!ok || boundaries.back() != std::int32_t(text.size())) boundaries.assign({0, std::int32_t(text.size())});
  return boundaries;
}

}  // namespace qor::text
