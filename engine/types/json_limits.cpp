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

// The bits of the 64 bytes at `at` at once, a compare into a mask for each
// kind.
__attribute__((target("avx512bw"))) inline BlockBits classifyWide(const char* at) {
  const __m512i bytes = _mm512_loadu_si512(at);
  const __m512i folded = _mm512_or_si512(bytes, _mm512_set1_epi8(0x20));
  // White space by its low four bits: ' ' (0x20) at 0, '\t', '\n' and '\r'
  // at 9, 10 and 13, and 0 at the others, which no byte of those low bits
  // is (a byte of the high bit set looks up 0, and is none either).
  static constexpr char kSpaces[64] = {
      ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', 0, 0, '\r', 0, 0,  //
      ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', 0, 0, '\r', 0, 0,  //
      ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', 0, 0, '\r', 0, 0,  //
      ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', 0, 0, '\r', 0, 0,  //
  };
  const __m512i spaces = _mm512_loadu_si512(kSpaces);
  BlockBits bits;
  bits.quote = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('"'));
  bits.backslash = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\\'));
  bits.open = _mm512_cmpeq_epi8_mask(folded, _mm512_set1_epi8('{'));
  bits.close = _mm512_cmpeq_epi8_mask(folded, _mm512_set1_epi8('}'));
  bits.comma = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(','));
  bits.space = _mm512_cmpeq_epi8_mask(bytes, _mm512_shuffle_epi8(spaces, bytes));
  const std::uint64_t colon = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(':'));
  bits.marked = bits.quote | bits.backslash | bits.open | bits.close | bits.comma | bits.space | colon;
  return bits;
}

// The bits a lean reading needs (quotes, backslashes, brackets and braces,
// commas) of the 64 bytes at `at`.
__attribute__((target("avx512bw"))) inline BlockBits classifyLean(const char* at) {
  const __m512i bytes = _mm512_loadu_si512(at);
  const __m512i folded = _mm512_or_si512(bytes, _mm512_set1_epi8(0x20));
  BlockBits bits;
  bits.quote = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('"'));
  bits.backslash = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\\'));
  bits.open = _mm512_cmpeq_epi8_mask(folded, _mm512_set1_epi8('{'));
  bits.close = _mm512_cmpeq_epi8_mask(folded, _mm512_set1_epi8('}'));
  bits.comma = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(','));
  return bits;
}

// The blocks are read where the processor has the instructions: 32 bytes
// at once, or 64.
bool canReadBlocks() {
  static const bool can = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                          __builtin_cpu_supports("bmi") && __builtin_cpu_supports("abm");
  return can;
}

bool canReadWideBlocks() {
  static const bool can = canReadBlocks() && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("pclmul");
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

// The same, as the carry-less product with a word of ones.
__attribute__((target("pclmul,sse4.1"))) inline std::uint64_t prefixXorProduct(std::uint64_t bits) {
  const __m128i product =
      _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(bits)), _mm_set1_epi8(-1), 0);
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
}

// What the scan carries from one block to the next.
struct BlockRuns {
  std::size_t depth = 0;
  std::size_t commas = 0;
  std::size_t opens = 0;
  std::size_t tokenRun = 0;
  std::size_t spaceRun = 0;
  std::size_t stringStart = 0;
  bool inString = false;
};

// Reads a block at `place` (its bits, and `quoted`, the prefix XOR of its
// quotes) at once: false, with nothing read, where a limit may be reached
// within it or a backslash is among its bytes.
__attribute__((target("popcnt,bmi,lzcnt"), always_inline)) inline bool blockWithin(const BlockBits& bits,
                                                                                   std::uint64_t quoted,
                                                                                   std::size_t place,
                                                                                   const JsonLimits& limits,
                                                                                   BlockRuns& runs) {
  // A backslash takes the next byte as its escape's within a string, and
  // is a byte of its own outside: either is left to the scan of each byte.
  if (bits.backslash != 0) return false;
  const std::uint64_t inString = quoted ^ (std::uint64_t{0} - std::uint64_t{runs.inString});
  const std::uint64_t outside = ~inString;
  const std::uint64_t opening = bits.quote & inString;
  const std::uint64_t closing = bits.quote & outside;
  const auto commas = std::size_t(__builtin_popcountll(bits.comma & outside));
  const auto opens = std::size_t(__builtin_popcountll(bits.open & outside));
  const auto closes = std::size_t(__builtin_popcountll(bits.close & outside));
  const std::uint64_t token = outside & ~bits.marked;
  const std::uint64_t space = outside & bits.space;
  // The string open before the block, when it ends in it; any other that
  // ends in it has fewer than 64 bytes.
  const bool longString =
      runs.inString && closing != 0 && place + _tzcnt_u64(closing) - runs.stringStart - 1 > limits.maxTokenLength;
  // Within the limit even were every opening before every closing, and
  // never closing more than are open. The runs of a token or white space
  // that start in the block and end in it have fewer than 64 bytes; those
  // that reach into it from before are taken on.
  const bool beyond = longString | (runs.commas + commas >= limits.maxValues) |
                      (runs.depth + opens > limits.maxDepth) | (closes > runs.depth) |
                      (runs.tokenRun + _tzcnt_u64(~token) > limits.maxTokenLength) |
                      (runs.spaceRun + _tzcnt_u64(~space) > limits.maxWhiteSpace);
  if (beyond) return false;
  runs.tokenRun = ~token == 0 ? runs.tokenRun + 64 : _lzcnt_u64(~token);
  runs.spaceRun = ~space == 0 ? runs.spaceRun + 64 : _lzcnt_u64(~space);
  runs.commas += commas;
  runs.opens += opens;
  runs.depth = runs.depth + opens - closes;
  runs.inString = (inString >> 63) != 0;
  if (runs.inString && opening != 0) runs.stringStart = place + 63 - _lzcnt_u64(opening);
  return true;
}

// The limits of a lean reading of blocks: runs of a token, of white space
// and strings of at most 127 bytes are within them.
constexpr std::size_t kLeanRuns = 128;

// Reads a block as blockWithin() does, where the limits of the runs and
// strings are kLeanRuns or more and the runs reaching into the block are
// of 64 bytes less: a block with a quote, a comma, a bracket or a brace
// outside strings ends the runs before it, and has none longer than its
// own bytes after, so that no run ending in it or the next is beyond the
// limits. A block without one (a block of one run throughout, but for
// colons) that is not wholly within a string is left to blockWithin().
// Nor are white space and colons told apart: a lean reading keeps the bits
// of the last block it read, whose runs are found at its end. What it
// carries from block to block, in registers: the room left below the
// limits rather than the counts, and the bytes' places by their addresses.
struct LeanRuns {
  std::uint64_t carry = 0;
  std::size_t commasLeft = 0;
  std::size_t depth = 0;
  std::size_t depthLeft = 0;
  std::size_t opens = 0;
  std::uintptr_t stringStart = 0;
  std::uint64_t inString = 0;
};

__attribute__((target("popcnt,bmi,lzcnt"), always_inline)) inline bool leanBlockWithin(const BlockBits& bits,
                                                                                       std::uint64_t quoted,
                                                                                       std::uintptr_t at,
                                                                                       std::size_t maxTokenLength,
                                                                                       LeanRuns& runs) {
  // A backslash is left to blockWithin() (and the scan of each byte).
  if (bits.backslash != 0) return false;
  const std::uint64_t inString = quoted ^ runs.carry;
  const std::uint64_t outside = ~inString;
  const std::uint64_t closing = bits.quote & outside;
  const std::uint64_t opening = bits.quote & inString;
  const std::uint64_t comma = bits.comma & outside;
  const std::uint64_t open = bits.open & outside;
  const std::uint64_t close = bits.close & outside;
  // The string open before the block, as far as its end in the block or
  // the block's end (one that does not end there is beyond the limit when
  // it ends, too); none (0) where the block opens outside strings.
  const std::size_t length = (at + _tzcnt_u64(closing) - runs.stringStart - 1) & runs.carry;
  const auto commas = std::size_t(__builtin_popcountll(comma));
  const auto opens = std::size_t(__builtin_popcountll(open));
  const auto closes = std::size_t(__builtin_popcountll(close));
  // Each test apart: they hold, and their branches are foreseen.
  if (length > maxTokenLength) return false;
  if (outside != 0 && (closing | comma | open | close) == 0) return false;
  if (commas >= runs.commasLeft) return false;
  if (opens > runs.depthLeft || closes > runs.depth) return false;
  runs.commasLeft -= commas;
  runs.opens += opens;
  runs.depth = runs.depth + opens - closes;
  runs.depthLeft = runs.depthLeft + closes - opens;
  // The last opening quote: that of the string the block ends in, if any.
  runs.stringStart = opening != 0 ? at + 63 - _lzcnt_u64(opening) : runs.stringStart;
  runs.carry = std::uint64_t(std::int64_t(inString) >> 63);
  runs.inString = inString;
  return true;
}

// Whether the blocks may be read lean (leanBlockWithin) from where the
// scan stands.
bool leanWithin(const JsonLimits& limits, const BlockRuns& runs) {
  return limits.maxTokenLength >= kLeanRuns && limits.maxWhiteSpace >= kLeanRuns &&
         runs.tokenRun <= limits.maxTokenLength - 64 && runs.spaceRun <= limits.maxWhiteSpace - 64;
}

// The `blocks` blocks at `at` read while each is within, 32 bytes at once
// or 64: the bytes read.
__attribute__((target("avx2,popcnt,bmi,lzcnt"))) std::size_t readNarrowBlocks(const char* at, std::size_t blocks,
                                                                             std::size_t place,
                                                                             const JsonLimits& limits,
                                                                             BlockRuns& runs) {
  // Copies, held in registers: the limits cannot change as the runs do.
  const JsonLimits held = limits;
  BlockRuns carried = runs;
  std::size_t read = 0;
  for (; read < blocks; ++read, at += 64, place += 64) {
    const BlockBits bits = classifyBlock(at);
    if (!blockWithin(bits, prefixXor(bits.quote), place, held, carried)) break;
  }
  runs = carried;
  return read * 64;
}

__attribute__((target("avx512bw,pclmul,sse4.1,popcnt,bmi,lzcnt"))) std::size_t readWideBlocks(
    const char* at, std::size_t blocks, std::size_t place, const JsonLimits& limits, BlockRuns& runs) {
  // Copies, held in registers: the limits cannot change as the runs do.
  const JsonLimits held = limits;
  BlockRuns carried = runs;
  std::size_t read = 0;
  for (; read < blocks; ++read, at += 64, place += 64) {
    const BlockBits bits = classifyWide(at);
    if (!blockWithin(bits, prefixXorProduct(bits.quote), place, held, carried)) break;
  }
  runs = carried;
  return read * 64;
}

// The same, lean (leanBlockWithin), where leanWithin().
__attribute__((target("avx512bw,pclmul,sse4.1,popcnt,bmi,lzcnt"), noinline)) std::size_t readWideBlocksLean(
    const char* at, std::size_t blocks, std::size_t place, const JsonLimits& limits, BlockRuns& runs) {
  // A comma past the values' limit, or a level past the levels', is not read lean.
  if (runs.commas >= limits.maxValues || runs.depth > limits.maxDepth) return 0;
  const auto first = reinterpret_cast<std::uintptr_t>(at);
  LeanRuns lean{std::uint64_t{0} - std::uint64_t{runs.inString},
                limits.maxValues - runs.commas,
                runs.depth,
                limits.maxDepth - runs.depth,
                runs.opens,
                first + runs.stringStart - place};
  const std::size_t maxTokenLength = limits.maxTokenLength;
  std::size_t read = 0;
  for (; read < blocks; ++read, at += 64) {
    const BlockBits bits = classifyLean(at);
    if (!leanBlockWithin(bits, prefixXorProduct(bits.quote), reinterpret_cast<std::uintptr_t>(at), maxTokenLength,
                         lean)) {
      break;
    }
  }
  if (read == 0) return 0;
  runs.commas = limits.maxValues - lean.commasLeft;
  runs.depth = lean.depth;
  runs.opens = lean.opens;
  runs.stringStart = lean.stringStart - first + place;
  runs.inString = lean.carry != 0;
  // The runs at the end of the last block: of no more than its bytes.
  const BlockBits last = classifyWide(at - 64);
  runs.tokenRun = _lzcnt_u64(lean.inString | last.marked);
  runs.spaceRun = _lzcnt_u64(~(~lean.inString & last.space));
  return read * 64;
}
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
std::size_t JsonLimitScan::blocksWithin(const char* at, std::size_t blocks, std::size_t place) {
  // The byte after a backslash is the escape's: left to the scan of each
  // byte.
  if (escaped_) return 0;
  BlockRuns runs{depth_, commas_, opens_, tokenRun_, spaceRun_, stringStart_, inString_};
  std::size_t read = 0;
  if (blocks_ != Blocks::Widest || !canReadWideBlocks()) {
    read = readNarrowBlocks(at, blocks, place, limits_, runs);
  } else {
    // Lean where it may be, a block read as every block may be where not;
    // lean again after it.
    const std::size_t bytes = blocks * 64;
    while (read < bytes) {
      if (leanWithin(limits_, runs)) read += readWideBlocksLean(at + read, (bytes - read) / 64, place + read, limits_, runs);
      if (read == bytes) break;
      const std::size_t one = readWideBlocks(at + read, 1, place + read, limits_, runs);
      if (one == 0) break;
      read += one;
    }
  }
  depth_ = runs.depth;
  commas_ = runs.commas;
  opens_ = runs.opens;
  tokenRun_ = runs.tokenRun;
  spaceRun_ = runs.spaceRun;
  stringStart_ = runs.stringStart;
  inString_ = runs.inString;
  return read;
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
  if (blocks_ != Blocks::Bytes && limits_.maxTokenLength >= kBlock && limits_.maxWhiteSpace >= kBlock &&
      canReadBlocks()) {
    while (std::size_t(end - at) >= kBlock) {
      at += blocksWithin(at, std::size_t(end - at) / kBlock, place(at));
      if (std::size_t(end - at) < kBlock) break;
      if (!scanRange(at, at + kBlock, place(at))) return false;
      at += kBlock;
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
      context = fmt::format("JSON text holds more than the limit of {} values set by \"{}\"{}", limits.maxValues,
                            kJsonValuesSetting, limits.valuesGrownWithBlocks ? " and \"documents/maxBlocks\"" : "");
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
