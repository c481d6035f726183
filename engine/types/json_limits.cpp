#include "engine/types/json_limits.h"

#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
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

// The bytes of a block of 64 that the scan tells apart, a bit each: quotes,
// backslashes, opening and closing brackets and braces, commas, white
// space, and every byte of any of these kinds or a colon.
struct BlockBits {
  std::uint64_t quote = 0;
  std::uint64_t backslash = 0;
  std::uint64_t open = 0;
  std::uint64_t close = 0;
  std::uint64_t comma = 0;
  std::uint64_t space = 0;
  std::uint64_t marked = 0;
};

#if defined(__x86_64__)
#define QOR_JSON_SCAN_BLOCKS 1

// The bits of 32 bytes at `at`, placed at `shift` of the block's.
__attribute__((target("avx2"))) inline void classify32(const char* at, unsigned shift, BlockBits& bits) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i folded = _mm256_or_si256(bytes, _mm256_set1_epi8(0x20));
  const __m256i quote = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('"'));
  const __m256i backslash = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\\'));
  const __m256i open = _mm256_cmpeq_epi8(folded, _mm256_set1_epi8('{'));
  const __m256i close = _mm256_cmpeq_epi8(folded, _mm256_set1_epi8('}'));
  const __m256i comma = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(','));
  const __m256i space = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')), _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))),
      _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')),
                      _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\t'))));
  const __m256i marked = _mm256_or_si256(
      _mm256_or_si256(_mm256_or_si256(quote, backslash), _mm256_or_si256(open, close)),
      _mm256_or_si256(_mm256_or_si256(comma, space), _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(':'))));
  const auto placed = [](int mask) { return std::uint64_t(static_cast<std::uint32_t>(mask)); };
  bits.quote |= placed(_mm256_movemask_epi8(quote)) << shift;
  bits.backslash |= placed(_mm256_movemask_epi8(backslash)) << shift;
  bits.open |= placed(_mm256_movemask_epi8(open)) << shift;
  bits.close |= placed(_mm256_movemask_epi8(close)) << shift;
  bits.comma |= placed(_mm256_movemask_epi8(comma)) << shift;
  bits.space |= placed(_mm256_movemask_epi8(space)) << shift;
  bits.marked |= placed(_mm256_movemask_epi8(marked)) << shift;
}

__attribute__((target("avx2"))) inline BlockBits classifyBlock(const char* at) {
  BlockBits bits;
  classify32(at, 0, bits);
  classify32(at + 32, 32, bits);
  return bits;
}

// The blocks are read where the processor has the instructions.
bool canReadBlocks() {
  static const bool can = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return can;
}

// Each bit the XOR of itself and those below it: with a bit at each quote,
// the bytes from an opening quote up to (not with) its closing one.
std::uint64_t prefixXor(std::uint64_t bits) {
  bits ^= bits << 1;
  bits ^= bits << 2;
  bits ^= bits << 4;
  bits ^= bits << 8;
  bits ^= bits << 16;
  bits ^= bits << 32;
  return bits;
}

// The set bits at the bottom of `bits`, and at its top.
unsigned lowRun(std::uint64_t bits) { return ~bits == 0 ? 64u : unsigned(__builtin_ctzll(~bits)); }
unsigned highRun(std::uint64_t bits) { return ~bits == 0 ? 64u : unsigned(__builtin_clzll(~bits)); }
#endif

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
    ++opens_;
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

#ifdef QOR_JSON_SCAN_BLOCKS
__attribute__((target("avx2,popcnt"))) bool JsonLimitScan::blockWithin(const char* at, std::size_t place) {
  const BlockBits bits = classifyBlock(at);
  // A backslash takes the next byte as its escape's within a string, and
  // is a byte of its own outside: either is left to the scan of each byte.
  if (bits.backslash != 0 || escaped_) return false;
  const std::uint64_t inString = prefixXor(bits.quote) ^ (inString_ ? ~std::uint64_t{0} : 0);
  const std::uint64_t outside = ~inString;
  const std::uint64_t opening = bits.quote & inString;
  const std::uint64_t closing = bits.quote & outside;
  // The string open before the block, when it ends in it; any other that
  // ends in it has fewer than 64 bytes.
  if (inString_ && closing != 0 &&
      place + std::size_t(__builtin_ctzll(closing)) - stringStart_ - 1 > limits_.maxTokenLength) {
    return false;
  }
  const auto commas = std::size_t(__builtin_popcountll(bits.comma & outside));
  if (commas_ + commas >= limits_.maxValues) return false;
  const auto opens = std::size_t(__builtin_popcountll(bits.open & outside));
  const auto closes = std::size_t(__builtin_popcountll(bits.close & outside));
  // Within the limit even were every opening before every closing, and
  // never closing more than are open.
  if (depth_ + opens > limits_.maxDepth || closes > depth_) return false;
  // The runs of a token or white space that start in the block and end in
  // it have fewer than 64 bytes; those that reach into it from before are
  // taken on.
  const std::uint64_t token = outside & ~bits.marked;
  const std::uint64_t space = outside & bits.space;
  if (tokenRun_ + lowRun(token) > limits_.maxTokenLength || spaceRun_ + lowRun(space) > limits_.maxWhiteSpace) {
    return false;
  }
  tokenRun_ = ~token == 0 ? tokenRun_ + 64 : highRun(token);
  spaceRun_ = ~space == 0 ? spaceRun_ + 64 : highRun(space);
  commas_ += commas;
  opens_ += opens;
  depth_ = depth_ + opens - closes;
  inString_ = (inString >> 63) != 0;
  if (inString_ && opening != 0) stringStart_ = place + 63 - std::size_t(__builtin_clzll(opening));
  return true;
}
#endif

bool JsonLimitScan::scanRange(const char* from, const char* to, std::size_t place) {
  const char* at = from;
  // The first byte outside strings not yet given to between().
  const char* gap = at;
  auto structural = [&](const char* p) {
    if (!inString_ && !between(gap, p)) return false;
    if (!take(*p, place + std::size_t(p - from))) return false;
    gap = p + 1;
    return true;
  };
  // Sixteen bytes at a time, looking only at those that may matter.
  for (; to - at >= 16; at += 16) {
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
  for (; at != to; ++at) {
    if (escaped_) {
      escaped_ = false;
    } else if (isStructural(*at) && !structural(at)) {
      return false;
    }
  }
  return inString_ || between(gap, to);
}

bool JsonLimitScan::scanText(std::string_view piece) {
  const char* at = piece.data();
  const char* const end = at + piece.size();
  auto place = [&](const char* p) { return offset_ + std::size_t(p - piece.data()); };
  // Blocks of 64 bytes are read a block at a time, their bits all at once,
  // where no limit can be reached within them; a block where one may be,
  // and what is left of the piece, a byte that may matter at a time. Runs
  // of fewer than 64 bytes are within any limit the blocks are read under.
#ifdef QOR_JSON_SCAN_BLOCKS
  constexpr std::size_t kBlock = 64;
  if (limits_.maxTokenLength >= kBlock && limits_.maxWhiteSpace >= kBlock && canReadBlocks()) {
    for (; std::size_t(end - at) >= kBlock; at += kBlock) {
      if (!blockWithin(at, place(at)) && !scanRange(at, at + kBlock, place(at))) return false;
    }
  }
#endif
  if (!scanRange(at, end, place(at))) return false;
  // What the piece leaves open counts as far as it goes.
  if (inString_ && place(end) - stringStart_ - 1 > limits_.maxTokenLength) {
    return refuse(JsonLimitFault::TokenTooLong);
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

std::size_t jsonStringLength(std::string_view text) {
  std::size_t length = text.size();
  for (const char c : text) {
    switch (c) {
      case '"':
      case '\\':
      case '\b':
      case '\f':
      case '\n':
      case '\r':
      case '\t': length += 1; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) length += 5;
    }
  }
  return length;
}

std::optional<std::size_t> writtenLengthAbove(std::span<const std::string_view> pieces, const JsonLimits& limits) {
  std::size_t length = 0;
  for (const std::string_view piece : pieces) length += piece.size();
  // Each byte is written as at most six.
  if (length <= limits.maxTokenLength / 6) return std::nullopt;
  std::size_t written = 0;
  for (const std::string_view piece : pieces) written += jsonStringLength(piece);
  if (written <= limits.maxTokenLength) return std::nullopt;
  return written;
}

bool keepsToTokenLength(std::string_view text, const JsonLimits& limits) {
  return !writtenLengthAbove(std::span<const std::string_view>(&text, 1), limits).has_value();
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
