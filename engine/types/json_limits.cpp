#include "engine/types/json_limits.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor::types {

namespace {

// A bit for each of the 16 bytes at `at` that is a quote, a backslash, a
// bracket, a brace or a comma.
unsigned structuralBytes(const char* at) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // With bit 5 set, '[' (0x5B) is '{' (0x7B) and ']' (0x5D) is '}' (0x7D),
  // and no other byte is either.
  const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i quoting =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
  const __m128i nesting =
      _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
  const __m128i special = _mm_or_si128(_mm_or_si128(quoting, nesting), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
  return static_cast<unsigned>(_mm_movemask_epi8(special));
#else
  unsigned mask = 0;
  for (int i = 0; i < 16; ++i) {
    const char c = at[i];
    if (c == '"' || c == '\\' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',') mask |= 1u << i;
  }
  return mask;
#endif
}

bool isWhiteSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

}  // namespace

std::size_t JsonLimitScan::readOpening(std::string_view piece) {
  std::size_t i = 0;
  for (; i < piece.size(); ++i) {
    const char c = piece[i];
    if (matched_ < envelope_.size() && matched_ == opened_) {
      if (c == envelope_[matched_]) {
        ++opened_;
        if (++matched_ == envelope_.size()) {
          enveloped_ = true;
          opening_ = false;
          return i + 1;
        }
        continue;
      }
      if (matched_ > 0) {
        // It began as the envelope begins: its first byte was that of the
        // envelope, no white space and no brace.
        if (requireObject_) refuse(JsonLimitFault::NoObject);
        opening_ = false;
        return i;
      }
    }
    if (!requireObject_) break;
    if (!isWhiteSpace(c)) {
      if (c != '{') refuse(JsonLimitFault::NoObject);
      break;
    }
    if (++opened_ > kMaxOpeningWhiteSpace) {
      refuse(JsonLimitFault::NoObject);
      return i;
    }
  }
  if (i < piece.size()) opening_ = false;
  return i;
}

// One byte that may matter; false once the text is beyond a limit.
bool JsonLimitScan::take(char c) {
  if (inString_) {
    if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      inString_ = false;
    }
  } else if (c == '"') {
    inString_ = true;
  } else if (c == ',') {
    // Each comma stands between two values, of an array or of two members.
    if (++commas_ >= limits_.maxValues) return refuse(JsonLimitFault::TooManyValues);
  } else if (c == '[' || c == '{') {
    if (++depth_ > limits_.maxDepth) return refuse(JsonLimitFault::TooDeep);
  } else if ((c == ']' || c == '}') && depth_ > 0) {
    --depth_;
  }
  return true;
}

bool JsonLimitScan::read(std::string_view piece) {
  if (fault_ != JsonLimitFault::None) return false;
  if (opening_) piece.remove_prefix(readOpening(piece));
  if (fault_ != JsonLimitFault::None) return false;
  if (enveloped_ || opening_) return true;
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

JsonLimitFault scanJsonText(std::string_view text, const JsonLimits& limits) {
  JsonLimitScan scan(limits);
  scan.read(text);
  return scan.fault();
}

Error jsonLimitRefusal(ErrorId reader, JsonLimitFault fault, const JsonLimits& limits, ErrorParameters params,
                       std::source_location location) {
  Error error(reader, std::move(params), location);
  std::string context;
  switch (fault) {
    case JsonLimitFault::TooDeep:
      context = fmt::format("JSON text nests arrays and objects deeper than the limit of {} levels set by \"{}\"",
                            limits.maxDepth, kJsonNestingSetting);
      break;
    case JsonLimitFault::TooManyValues:
      context = fmt::format("JSON text holds more than the limit of {} values set by \"{}\"", limits.maxValues,
                            kJsonValuesSetting);
      break;
    case JsonLimitFault::NoObject:
      context = fmt::format("the text opens no JSON object within its first {} bytes", kMaxOpeningWhiteSpace);
      break;
    case JsonLimitFault::None:
      break;
  }
  if (!context.empty()) error.entries()[0].context = std::move(context);
  return error;
}

}  // namespace qor::types
