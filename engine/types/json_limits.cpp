#include "engine/types/json_limits.h"

#include <limits>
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

// The bytes structuralBytes() finds.
bool isStructural(char c) {
  return c == '"' || c == '\\' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',';
}

// The value of a character of Base64's standard alphabet, -1 for any other.
int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::size_t JsonLimitScan::readOpening(std::string_view piece) {
  std::size_t i = 0;
  for (; i < piece.size(); ++i) {
    const char c = piece[i];
    if (!enveloped_ && matched_ < envelope_.size() && matched_ == opened_) {
      if (c == envelope_[matched_]) {
        ++opened_;
        if (++matched_ == envelope_.size()) {
          // The envelope's text opens as a text does.
          enveloped_ = true;
          opening_ = requireObject_;
          opened_ = 0;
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

// One byte that may matter, at `at` in the text proper; false once the text
// is beyond a limit.
bool JsonLimitScan::take(char c, std::size_t at) {
  if (inString_) {
    if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      inString_ = false;
      if (at - stringStart_ - 1 > limits_.maxTokenLength) return refuse(JsonLimitFault::TokenTooLong);
    }
    return true;
  }
  spaceRun_ = tokenRun_ = 0;
  if (c == '"') {
    inString_ = true;
    stringStart_ = at;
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

bool JsonLimitScan::between(const char* from, const char* to) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  if (limits_.maxWhiteSpace == kNone && limits_.maxTokenLength == kNone) return true;
  for (; from != to; ++from) {
    if (isWhiteSpace(*from)) {
      tokenRun_ = 0;
      if (++spaceRun_ > limits_.maxWhiteSpace) return refuse(JsonLimitFault::WhiteSpaceTooLong);
    } else if (*from == ':') {
      spaceRun_ = tokenRun_ = 0;
    } else {
      spaceRun_ = 0;
      if (++tokenRun_ > limits_.maxTokenLength) return refuse(JsonLimitFault::TokenTooLong);
    }
  }
  return true;
}

bool JsonLimitScan::scanText(std::string_view piece) {
  const char* at = piece.data();
  const char* const end = at + piece.size();
  // The first byte outside strings not yet given to between().
  const char* gap = at;
  auto place = [&](const char* p) { return offset_ + std::size_t(p - piece.data()); };
  auto structural = [&](const char* p) {
    if (!inString_ && !between(gap, p)) return false;
    if (!take(*p, place(p))) return false;
    gap = p + 1;
    return true;
  };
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
      if (!structural(at + i)) return false;
      if (escaped_ && i < 15) {
        mask &= ~(1u << (i + 1));
        escaped_ = false;
      }
    }
  }
  for (; at != end; ++at) {
    if (escaped_) {
      escaped_ = false;
    } else if (isStructural(*at) && !structural(at)) {
      return false;
    }
  }
  // What the piece leaves open counts as far as it goes.
  if (inString_) {
    if (place(end) - stringStart_ - 1 > limits_.maxTokenLength) return refuse(JsonLimitFault::TokenTooLong);
  } else if (!between(gap, end)) {
    return false;
  }
  offset_ += piece.size();
  return true;
}

bool JsonLimitScan::readEnvelope(std::string_view piece) {
  if (envelopeEnded_) {
    // What decoding ignores after its end.
    spaceRun_ += piece.size();
    return spaceRun_ <= limits_.maxWhiteSpace || refuse(JsonLimitFault::WhiteSpaceTooLong);
  }
  // Each character gives the byte it completes (the first two of a group
  // one, the third and the fourth one each), as the decoding gives them.
  std::string decoded;
  decoded.reserve(piece.size() - piece.size() / 4 + 1);
  std::size_t used = 0;
  for (; used < piece.size(); ++used) {
    const int value = base64Value(piece[used]);
    if (value < 0) {
      envelopeEnded_ = true;
      break;
    }
    group_ = (group_ << 6) | std::uint32_t(value);
    if (grouped_ > 0) decoded.push_back(char(group_ >> (2 * (3 - grouped_))));
    grouped_ = (grouped_ + 1) & 3;
  }
  if (!readText(decoded)) return false;
  if (!envelopeEnded_) return true;
  // The envelope's text has ended: what follows counts as white space.
  spaceRun_ = 0;
  return readEnvelope(piece.substr(used));
}

bool JsonLimitScan::readText(std::string_view piece) {
  if (opening_) piece.remove_prefix(readOpening(piece));
  if (fault_ != JsonLimitFault::None) return false;
  if (opening_) return true;
  return scanText(piece);
}

bool JsonLimitScan::read(std::string_view piece) {
  if (fault_ != JsonLimitFault::None) return false;
  if (!enveloped_) {
    if (opening_) piece.remove_prefix(readOpening(piece));
    if (fault_ != JsonLimitFault::None) return false;
    if (!enveloped_) return opening_ || scanText(piece);
  }
  return readEnvelope(piece);
}

JsonLimitFault scanJsonText(std::string_view text, const JsonLimits& limits, std::string_view envelope) {
  JsonLimitScan scan(limits, false, envelope);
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
    case JsonLimitFault::TokenTooLong:
      context = fmt::format("JSON text holds a string, number or word longer than the limit of {} bytes set by \"{}\"",
                            limits.maxTokenLength, kJsonTokenSetting);
      break;
    case JsonLimitFault::WhiteSpaceTooLong:
      context = fmt::format(
          "JSON text holds more white space in one place than the limit of {} bytes set by \"{}\"",
          limits.maxWhiteSpace, kJsonWhiteSpaceSetting);
      break;
    case JsonLimitFault::None:
      break;
  }
  if (!context.empty()) error.entries()[0].context = std::move(context);
  return error;
}

}  // namespace qor::types
