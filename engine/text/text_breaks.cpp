#include "engine/text/text_breaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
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

// ICU's iterators are costly to make (each a copy of the rules) and not to
// be shared between threads: each thread keeps one of each kind (the line
// iterator for the last language asked) and gives it each new text.
icu::BreakIterator* keptIterator(std::unique_ptr<icu::BreakIterator>& kept,
                                 icu::BreakIterator* (*make)(const icu::Locale&, UErrorCode&), const icu::Locale& locale) {
  if (kept == nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(make(locale, status));
    if (U_SUCCESS(status)) kept = std::move(made);
  }
  return kept.get();
}

icu::BreakIterator* characterIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> kept;
  return keptIterator(kept, &icu::BreakIterator::createCharacterInstance, icu::Locale::getRoot());
}

icu::BreakIterator* lineIterator(const std::string& language) {
  thread_local std::unique_ptr<icu::BreakIterator> kept;
  thread_local std::string keptLanguage;
  if (keptLanguage != language) {
    kept.reset();
    keptLanguage = language;
  }
  return keptIterator(kept, &icu::BreakIterator::createLineInstance, icu::Locale(language.c_str()));
}

icu::BreakIterator* wordIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> kept;
  return keptIterator(kept, &icu::BreakIterator::createWordInstance, icu::Locale::getDefault());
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
  icu::BreakIterator* iterator = lineIterator(language.empty() ? "en" : language);
  if (iterator == nullptr) return codes;
  walkBoundaries(iterator, text, [&](std::int32_t at, std::int32_t ruleStatus) {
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

void keepBreaksAtClusterStarts(std::vector<std::uint8_t>& codes, const std::vector<std::int32_t>& clusterStarts) {
  auto next = clusterStarts.begin();
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] != kBreakAllowed) continue;
    // A break after byte i is one before byte i + 1.
    const auto at = std::int32_t(i + 1);
    next = std::lower_bound(next, clusterStarts.end(), at);
    if (next == clusterStarts.end() || *next != at) codes[i] = kBreakNone;
  }
}

std::vector<std::int32_t> graphemeBoundaries(const std::string& text) {
  std::vector<std::int32_t> boundaries{0};
  if (text.empty()) return boundaries;
  const bool ok =
      walkBoundaries(characterIterator(), text, [&](std::int32_t at, std::int32_t) { boundaries.push_back(at); });
  if (!ok || boundaries.back() != std::int32_t(text.size())) boundaries.assign({0, std::int32_t(text.size())});
  return boundaries;
}

std::vector<std::int32_t> wordBoundaries(const std::string& text) {
  std::vector<std::int32_t> out{0};
  if (!walkBoundaries(wordIterator(), text, [&](std::int32_t at, std::int32_t) { out.push_back(at); })) return {};
  return out;
}

}  // namespace qor::text
