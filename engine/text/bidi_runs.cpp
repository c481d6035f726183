/*
 * Splits a byte range of UTF-8 text into runs of one direction. A range of plain ASCII is answered
 * directly; other text is converted to UTF-16 for ICU, whose run positions are then mapped back to
 * bytes. The range may reach past the text, and the runs are kept within it. Where ICU fails, the
 * whole range comes back as one left-to-right run.
 */
#include "engine/text/bidi_runs.h"

#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "engine/text/text_shape_data.h"

namespace qor::text::harfbuzz {

std::vector<BidiRun> getBidiRuns(const std::string& text, std::pair<std::int32_t, std::int32_t> range,
                                 int* paragraphDirection) {
  const std::int32_t n = std::int32_t(text.size());
  const auto [a, b] = range;
  // `from` and `to` bound the bytes that exist, while a and b stay as the caller gave them.
  const std::int32_t from = std::clamp(a, 0, n);
  const std::int32_t to = std::clamp(b, from, n);
  // ASCII has no right-to-left character: ICU gives one left-to-right run
  // (the analysed position after the last byte joins it).
  if (from < to && std::all_of(text.begin() + from, text.begin() + to,
                               [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    if (paragraphDirection != nullptr) *paragraphDirection = int(UBIDI_LTR);
    // For 5 bytes and the range 0 to 6, `to` is 5 and the run is 0 to 6.
    return {{std::clamp(from, a, b), b > to ? b : std::clamp(to, a, b), 0}};
  }
  const icu::UnicodeString units = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data() + from, to - from));
  std::vector<BidiRun> runs;
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(units.length(), 0, &status);
  // The base direction comes from the first strong character, left to right if there is none. ICU
  // keeps a pointer to the units, so they must outlive `bidi`.
  if (U_SUCCESS(status)) ubidi_setPara(bidi, units.getBuffer(), units.length(), UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status)) {
    if (bidi != nullptr) ubidi_close(bidi);
    // This exit leaves `paragraphDirection` unwritten.
    return {{a, b, 0}};
  }
  if (paragraphDirection != nullptr) *paragraphDirection = int(ubidi_getDirection(bidi));
  const std::vector<std::int32_t> table = utf16ToUtf8Offsets(text, {from, to});
  const std::int32_t count = ubidi_countRuns(bidi, &status);
  if (U_FAILURE(status) || count <= 0) {
    ubidi_close(bidi);
    return {{a, b, 0}};
  }
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t p = 0, l = 0;
    const UBiDiDirection d = ubidi_getVisualRun(bidi, i, &p, &l);
    // ICU counts UTF-16 units from the start of the range; a position outside the table falls back
    // to the edge of the range.
    std::int32_t s = p >= 0 && std::size_t(p) < table.size() ? table[std::size_t(p)] : a;
    std::int32_t e = p + l >= 0 && std::size_t(p + l) < table.size() ? table[std::size_t(p + l)] : b;
    s = std::clamp(s, a, b);
    e = std::clamp(e, a, b);
    runs.push_back({std::min(s, e), std::max(s, e), d == UBIDI_RTL ? 1 : 0});
  }
  ubidi_close(bidi);
  // The analysed position after the last byte belongs to the last logical
  // run: extend whichever run ends at the last byte.
  if (b > to) {
    // In visual order the last logical run can stand anywhere, so all runs are searched.
    for (auto& run : runs) {
      if (run.end == to) {
        run.end = b;
        break;
      }
    }
    if (runs.empty()) runs.push_back({a, b, 0});
  }
  return runs;
}

}  // namespace qor::text::harfbuzz
