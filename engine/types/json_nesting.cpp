#include "engine/types/json_nesting.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor::types {

namespace {

// A bit for each of the 16 bytes at `at` that is a quote, a backslash, a
// bracket or a brace.
unsigned structuralBytes(const char* at) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // With bit 5 set, '[' (0x5B) is '{' (0x7B) and ']' (0x5D) is '}' (0x7D),
  // and no other byte is either.
  const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i special =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                   _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))));
  return static_cast<unsigned>(_mm_movemask_epi8(special));
#else
  unsigned mask = 0;
  for (int i = 0; i < 16; ++i) {
    const char c = at[i];
    if (c == '"' || c == '\\' || c == '[' || c == ']' || c == '{' || c == '}') mask |= 1u << i;
  }
  return mask;
#endif
}

}  // namespace

// One byte that may matter; false once the text is too deep.
bool JsonNestingScan::take(char c) {
  if (inString_) {
    if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      inString_ = false;
    }
  } else if (c == '"') {
    inString_ = true;
  } else if (c == '[' || c == '{') {
    if (++depth_ > maxDepth_) {
      tooDeep_ = true;
      return false;
    }
  } else if ((c == ']' || c == '}') && depth_ > 0) {
    --depth_;
  }
  return true;
}

bool JsonNestingScan::read(std::string_view piece) {
  if (tooDeep_) return false;
  const char* at = piece.data();
  const char* const end = at + piece.size();
  // Sixteen bytes at a time, looking only at those that may matter.
  for (; end - at >= 16; at += 16) {
    unsigned mask = structuralBytes(at);
    if (escaped_) {
      // The byte after a backslash is the escape's, whatever it is.
      mask &= ~1u;
      escaped_ = false;
    }
    while (mask != 0) {
      const int i = __builtin_ctz(mask);
      mask &= mask - 1;
      if (!take(at[i])) return false;
      if (escaped_ && i < 15) {
        mask &= ~(1u << (i + 1));
        escaped_ = false;
      }
    }
  }
  for (; at != end; ++at) {
    if (escaped_) {
      escaped_ = false;
    } else if (!take(*at)) {
      return false;
    }
  }
  return true;
}

bool jsonNestsDeeperThan(std::string_view text, std::size_t maxDepth) {
  JsonNestingScan scan(maxDepth);
  return !scan.read(text);
}

Error jsonNestingRefusal(ErrorId reader, std::size_t maxDepth, ErrorParameters params, std::source_location location) {
  Error error(reader, std::move(params), location);
  error.entries()[0].context = fmt::format(
      "JSON text nests arrays and objects deeper than the limit of {} levels set by \"{}\"", maxDepth,
      kJsonNestingSetting);
  return error;
}

}  // namespace qor::types
