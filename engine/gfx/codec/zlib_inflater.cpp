#include "engine/gfx/codec/zlib_inflater.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <libdeflate.h>

namespace qor::gfx {

namespace {

using Byte = std::uint8_t;

// A table entry: the bits it takes from the stream (bits 0-7: its code's,
// and for a length or distance those of the extra bits after it, for a
// pair of literals both codes'), the bits of its code alone (8-11: where
// a length's or distance's extra bits start; the first literal's of a
// pair; a link's, the index bits of its second-level table), its kind
// (12-15) and its value (16-31: a literal or a pair of them, the first in
// the low byte, a length or distance base, or where the second-level table
// starts). A literal's kind is the number of bytes it gives, so that one
// test of two bits finds literals.
enum Kind : std::uint32_t { kInvalid = 0, kLiteral = 1, kLiteralPair = 2, kLength = 4, kEnd = 8, kLink = 12 };

constexpr std::uint32_t entry(std::uint32_t bits, std::uint32_t code, Kind kind, std::uint32_t value) {
  return bits | code << 8 | std::uint32_t(kind) << 12 | value << 16;
}
constexpr unsigned entryBits(std::uint32_t e) { return e & 0xff; }
constexpr unsigned entryCode(std::uint32_t e) { return (e >> 8) & 0xf; }
constexpr Kind entryKind(std::uint32_t e) { return Kind((e >> 12) & 0xf); }
constexpr std::uint32_t entryValue(std::uint32_t e) { return e >> 16; }
constexpr bool isLiteral(std::uint32_t e) { return (e & 0x3000) != 0; }
constexpr unsigned literalBytes(std::uint32_t e) { return (e >> 12) & 3; }
// A length's or distance's value: its base and the extra bits that follow
// its code in `bits` (as they were before the entry was taken).
constexpr std::uint32_t entryAmount(std::uint32_t e, std::uint64_t bits) {
  return entryValue(e) + std::uint32_t((bits & ((std::uint64_t(1) << entryBits(e)) - 1)) >> entryCode(e));
}

constexpr unsigned kLitLenBits = 12;
constexpr unsigned kDistanceBits = 8;
constexpr unsigned kLongestCode = 15;

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                         33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// What a symbol of the literal and length code stands for, as an entry
// whose bits are its extra bits alone (its code's are added to them).
std::uint32_t litLenMeaning(unsigned symbol) {
  if (symbol < 256) return entry(0, 0, kLiteral, symbol);
  if (symbol == 256) return entry(0, 0, kEnd, 0);
  if (symbol - 257 < kLengthBase.size()) return entry(kLengthExtra[symbol - 257], 0, kLength, kLengthBase[symbol - 257]);
  return entry(0, 0, kInvalid, 0);
}

std::uint32_t distanceMeaning(unsigned symbol) {
  if (symbol < kDistanceBase.size()) return entry(kDistanceExtra[symbol], 0, kLength, kDistanceBase[symbol]);
  return entry(0, 0, kInvalid, 0);
}

std::uint32_t codeLengthMeaning(unsigned symbol) { return entry(0, 0, kLiteral, symbol); }

constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (unsigned bit = 0; bit < 8; ++bit) table[byte] |= std::uint8_t(((byte >> bit) & 1) << (7 - bit));
  }
  return table;
}();

// The code of `bits` (at most 16) read from its last bit to its first, as
// the stream holds it.
unsigned reversed(unsigned code, unsigned bits) {
  return (unsigned(kReversedBytes[code & 0xff]) << 8 | kReversedBytes[(code >> 8) & 0xff]) >> (16 - bits);
}

// The second-level tables of the codes longer than `rootBits`, each as
// long as the longest code behind its first-level prefix, and the links to
// them. `next` is each length's first code.
bool linkLongCodes(std::span<const std::uint8_t> lengths, unsigned rootBits,
                   const std::array<unsigned, kLongestCode + 2>& next, std::span<std::uint32_t> table) {
  const std::size_t root = std::size_t(1) << rootBits;
  std::array<std::uint8_t, std::size_t(1) << kLitLenBits> below{};
  // The prefixes that have long codes, in the order first met.
  std::array<std::uint16_t, 288> prefixes;
  std::size_t found = 0;
  std::array<unsigned, kLongestCode + 2> codes = next;
  for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned bits = lengths[symbol];
    if (bits <= rootBits) continue;
    const unsigned prefix = reversed(codes[bits]++, bits) & unsigned(root - 1);
    if (below[prefix] == 0) prefixes[found++] = std::uint16_t(prefix);
    below[prefix] = std::max<std::uint8_t>(below[prefix], std::uint8_t(bits - rootBits));
  }
  std::size_t used = root;
  for (const unsigned prefix : std::span(prefixes).first(found)) {
    const std::size_t size = std::size_t(1) << below[prefix];
    if (used + size > table.size()) return false;
    table[prefix] = entry(rootBits, below[prefix], kLink, std::uint32_t(used));
    std::fill(table.begin() + std::ptrdiff_t(used), table.begin() + std::ptrdiff_t(used + size),
              entry(kLongestCode, 0, kInvalid, 0));
    used += size;
  }
  return true;
}

// A canonical code's lookup: a first-level table of `rootBits` and
// second-level tables for longer codes behind it. False for a code that
// is over-subscribed, or incomplete but for one code of one bit (and none
// at all, where `single` allows it), as zlib judges them, or that needs
// more room than `table` has.
template <std::uint32_t (*meaning)(unsigned)>
bool buildTable(std::span<const std::uint8_t> lengths, unsigned rootBits, std::span<std::uint32_t> table,
                bool single = true) {
  std::array<unsigned, kLongestCode + 1> count{};
  for (const std::uint8_t length : lengths) ++count[length];
  count[0] = 0;
  int left = 1;
  unsigned longest = 0;
  for (unsigned bits = 1; bits <= kLongestCode; ++bits) {
    left = left * 2 - int(count[bits]);
    if (left < 0) return false;
    if (count[bits] != 0) longest = bits;
  }
  if (left > 0 && longest > (single ? 1u : 0u)) return false;
  std::array<unsigned, kLongestCode + 2> next{};
  for (unsigned bits = 1; bits <= kLongestCode; ++bits) next[bits + 1] = (next[bits] + count[bits]) << 1;
  // The symbols by the lengths of their codes, each length's in the order
  // of their codes.
  std::array<unsigned, kLongestCode + 2> group{};
  for (unsigned bits = 1; bits <= kLongestCode; ++bits) group[bits + 1] = group[bits] + count[bits];
  std::array<std::uint16_t, 288> sorted;
  for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) sorted[group[lengths[symbol]]++] = std::uint16_t(symbol);
  }
  // The first level as the table of the codes of one bit, doubled for each
  // bit more (which repeats each shorter code's entry wherever the bits
  // after it may take it) and the codes of that many bits set in it.
  std::size_t size = 2, at = 0;
  table[0] = table[1] = entry(rootBits, 0, kInvalid, 0);
  for (unsigned bits = 1; bits <= rootBits; ++bits) {
    if (bits > 1) {
      std::copy_n(table.begin(), size, table.begin() + std::ptrdiff_t(size));
      size *= 2;
    }
    for (const std::uint16_t symbol : std::span(sorted).subspan(at, count[bits])) {
      table[reversed(next[bits]++, bits)] = meaning(symbol) + bits + (bits << 8);
    }
    at += count[bits];
  }
  if (longest <= rootBits) return true;
  if (!linkLongCodes(lengths, rootBits, next, table)) return false;
  const std::size_t root = std::size_t(1) << rootBits;
  for (const std::uint16_t symbol : std::span(sorted).subspan(at, group[kLongestCode + 1] - at)) {
    const unsigned bits = lengths[symbol];
    const unsigned code = reversed(next[bits]++, bits);
    const std::uint32_t link = table[code & (root - 1)];
    const unsigned high = code >> rootBits, step = 1u << (bits - rootBits);
    for (std::size_t i = high; i < (std::size_t(1) << entryCode(link)); i += step) {
      table[entryValue(link) + i] = meaning(symbol) + bits + (bits << 8);
    }
  }
  return true;
}

// Each first-level entry of a literal whose bits leave room for the whole
// code of a second literal gives both: photos' literals take six to nine
// bits, so most of their first-level entries hold two. The entries of a
// literal of `bits` lie every 2^bits from its code on, the k-th followed
// in the stream by the code whose entry is the k-th of the table; a pair
// is the first's single entry and what the second adds to it (its bits,
// the kind one up, its byte), where the second's code fits in the room.
void pairLiterals(std::span<const std::uint8_t> lengths, std::span<std::uint32_t> table) {
  constexpr unsigned root = kLitLenBits;
  std::array<unsigned, kLongestCode + 1> count{};
  for (const std::uint8_t length : lengths) ++count[length];
  // What the k-th entry adds as a second literal to a first that leaves
  // `room` bits, for each room a first literal leaves: 2^room of them.
  std::array<std::uint32_t, std::size_t(1) << root> added;
  std::array<std::uint32_t*, root> addedFor{};
  std::uint32_t* free = added.data();
  for (unsigned bits = 1; bits < root; ++bits) {
    if (count[bits] == 0) continue;
    const unsigned room = root - bits;
    addedFor[room] = free;
    for (std::size_t k = 0; k < (std::size_t(1) << room); ++k) {
      const std::uint32_t second = table[k];
      const bool fits = entryKind(second) == kLiteral && entryBits(second) <= room;
      free[k] = fits ? entryBits(second) + (1u << 12) + (entryValue(second) << 24) : 0;
    }
    free += std::size_t(1) << room;
  }
  std::array<unsigned, kLongestCode + 1> next{};
  for (unsigned bits = 1; bits < kLongestCode; ++bits) next[bits + 1] = (next[bits] + count[bits]) << 1;
  for (unsigned symbol = 0; symbol < 256; ++symbol) {
    const unsigned bits = lengths[symbol];
    if (bits == 0) continue;
    const unsigned code = reversed(next[bits]++, bits);
    if (bits >= root) continue;
    const std::uint32_t single = table[code];
    const std::uint32_t* add = addedFor[root - bits];
    for (std::size_t k = 0; k < (std::size_t(1) << (root - bits)); ++k) table[code | k << bits] = single + add[k];
  }
}

std::uint64_t load64(const Byte* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Copies a match of `length` bytes from `distance` back; may write up to
// 39 bytes past it. Most matches are short: the first 40 bytes go in five
// unconditional words.
inline void copyMatch(Byte* out, std::uint32_t distance, std::uint32_t length) {
  const Byte* from = out - distance;
  Byte* const end = out + length;
  if (distance >= 8) {
    for (int i = 0; i < 5; ++i) std::memcpy(out + 8 * i, from + 8 * i, 8);
    for (out += 40, from += 40; out < end; out += 8, from += 8) std::memcpy(out, from, 8);
  } else if (distance == 1) {
    std::uint64_t run = 0x0101010101010101u * *from;
    for (int i = 0; i < 5; ++i) std::memcpy(out + 8 * i, &run, 8);
    for (out += 40; out < end; out += 8) std::memcpy(out, &run, 8);
  } else {
    while (out < end) *out++ = *from++;
  }
}

}  // namespace

// The literal and length table and the distance table of the block; the
// code length code's while a block's tables are read.
struct ZlibInflater::Tables {
  std::array<std::uint32_t, (1 << kLitLenBits) + 1024> litLen;
  std::array<std::uint32_t, (1 << kDistanceBits) + 1024> distance;
};

ZlibInflater::ZlibInflater(Source source) : source_(std::move(source)), tables_(std::make_unique<Tables>()) {}

ZlibInflater::ZlibInflater(const ZlibInflater& other, Source source)
    : source_(std::move(source)),
      in_(other.in_),
      inEnd_(other.inEnd_),
      bits_(other.bits_),
      bitCount_(other.bitCount_),
      ended_(other.ended_),
      padding_(other.padding_),
      stage_(other.stage_),
      finalBlock_(other.finalBlock_),
      storedLeft_(other.storedLeft_),
      pendingLength_(other.pendingLength_),
      pendingDistance_(other.pendingDistance_),
      adler_(other.adler_),
      tables_(std::make_unique<Tables>(*other.tables_)) {}

ZlibInflater::~ZlibInflater() = default;

bool ZlibInflater::nextPiece() {
  while (!ended_ && in_ == inEnd_) {
    const auto piece = source_();
    ended_ = piece.empty();
    in_ = piece.data(), inEnd_ = piece.data() + piece.size();
  }
  return in_ != inEnd_;
}

bool ZlibInflater::refill(unsigned bits) {
  while (bitCount_ < bits) {
    Byte next = 0;
    if (in_ != inEnd_ || nextPiece()) {
      next = *in_++;
    } else if (++padding_ > 8) {
      // Past the end only zeros come, as many as a code may look ahead.
      return false;
    }
    bits_ &= (std::uint64_t(1) << bitCount_) - 1;
    bits_ |= std::uint64_t(next) << bitCount_;
    bitCount_ += 8;
  }
  return true;
}

std::uint32_t ZlibInflater::take(unsigned bits) {
  const auto value = std::uint32_t(bits_ & ((std::uint64_t(1) << bits) - 1));
  bits_ >>= bits;
  bitCount_ -= bits;
  return value;
}

bool ZlibInflater::readHeader() {
  if (!refill(16)) return false;
  const std::uint32_t method = take(8), flags = take(8);
  // Deflate, a window of at most 32 KiB, no preset dictionary.
  if ((method & 0x0f) != 8 || (method >> 4) > 7 || (method * 256 + flags) % 31 != 0 || (flags & 0x20) != 0) {
    return false;
  }
  stage_ = Stage::Block;
  return true;
}

bool ZlibInflater::readBlockStart() {
  if (!refill(3)) return false;
  finalBlock_ = take(1) != 0;
  switch (take(2)) {
    case 0: {
      take(bitCount_ % 8);
      if (!refill(32)) return false;
      const std::uint32_t length = take(16), complement = take(16);
      if ((length ^ complement) != 0xffff) return false;
      storedLeft_ = length;
      stage_ = Stage::Stored;
      return true;
    }
    case 1: {
      std::array<std::uint8_t, 288> litLen{};
      std::fill(litLen.begin(), litLen.begin() + 144, 8);
      std::fill(litLen.begin() + 144, litLen.begin() + 256, 9);
      std::fill(litLen.begin() + 256, litLen.begin() + 280, 7);
      std::fill(litLen.begin() + 280, litLen.end(), 8);
      std::array<std::uint8_t, 32> distances;
      distances.fill(5);
      if (!buildTable<litLenMeaning>(litLen, kLitLenBits, tables_->litLen) ||
          !buildTable<distanceMeaning>(distances, kDistanceBits, tables_->distance)) {
        return false;
      }
      stage_ = Stage::Codes;
      return true;
    }
    case 2: return readDynamicTables();
    default: return false;
  }
}

bool ZlibInflater::readDynamicTables() {
  if (!refill(14)) return false;
  const unsigned litLenCount = take(5) + 257, distanceCount = take(5) + 1, codeLengthCount = take(4) + 4;
  if (litLenCount > 286 || distanceCount > 30) return false;
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> codeLengths{};
  for (unsigned i = 0; i < codeLengthCount; ++i) {
    if (!refill(3)) return false;
    codeLengths[kOrder[i]] = std::uint8_t(take(3));
  }
  std::array<std::uint32_t, 1 << 7> lengthTable;
  if (!buildTable<codeLengthMeaning>(codeLengths, 7, lengthTable, false)) return false;
  std::array<std::uint8_t, 286 + 30> lengths{};
  for (unsigned at = 0; at < litLenCount + distanceCount;) {
    if (!refill(7 + 7)) return false;
    const std::uint32_t e = lengthTable[bits_ & 0x7f];
    if (entryKind(e) != kLiteral) return false;
    take(entryBits(e));
    const unsigned symbol = entryValue(e);
    if (symbol < 16) {
      lengths[at++] = std::uint8_t(symbol);
      continue;
    }
    if (symbol == 16 && at == 0) return false;
    const std::uint8_t repeated = symbol == 16 ? lengths[at - 1] : 0;
    const unsigned times = symbol == 16 ? 3 + take(2) : symbol == 17 ? 3 + take(3) : 11 + take(7);
    if (at + times > litLenCount + distanceCount) return false;
    std::fill_n(lengths.begin() + at, times, repeated);
    at += times;
  }
  // The end of a block must have a code.
  if (lengths[256] == 0) return false;
  const std::span<const std::uint8_t> all(lengths);
  if (!buildTable<litLenMeaning>(all.first(litLenCount), kLitLenBits, tables_->litLen) ||
      !buildTable<distanceMeaning>(all.subspan(litLenCount, distanceCount), kDistanceBits, tables_->distance)) {
    return false;
  }
  pairLiterals(all.first(litLenCount), tables_->litLen);
  stage_ = Stage::Codes;
  return true;
}

bool ZlibInflater::readTrailer() {
  take(bitCount_ % 8);
  if (!refill(32)) return false;
  std::uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored = stored << 8 | take(8);
  // The zero bytes added past the end are in the bit buffer still, unless
  // the trailer took some.
  if (padding_ * 8 > bitCount_) return false;
  stage_ = Stage::Done;
  return stored == adler_;
}

void ZlibInflater::copyPending(Byte*& out, Byte* end) {
  const std::uint32_t n = std::min<std::uint32_t>(pendingLength_, std::uint32_t(end - out));
  const Byte* from = out - pendingDistance_;
  for (std::uint32_t i = 0; i < n; ++i) out[i] = from[i];
  out += n;
  pendingLength_ -= n;
}

namespace {

// The entry of the code at the start of `bits`, through its link for a
// code longer than the first level's.
inline std::uint32_t lookUp(const std::uint32_t* table, unsigned rootBits, std::uint64_t bits) {
  std::uint32_t e = table[bits & ((1u << rootBits) - 1)];
  if (entryKind(e) == kLink) [[unlikely]] {
    e = table[entryValue(e) + ((bits >> rootBits) & ((1u << entryCode(e)) - 1))];
  }
  return e;
}

}  // namespace

// One literal (or a pair), match or end, with bits taken one byte at a
// time: near the end of a piece or of the room.
ZlibInflater::Status ZlibInflater::stepCodes(Byte* start, Byte*& out, Byte* end) {
  if (!refill(48)) return Status::Error;
  std::uint32_t e = lookUp(tables_->litLen.data(), kLitLenBits, bits_);
  // Room for the first of a pair only.
  if (entryKind(e) == kLiteralPair && end - out < 2) e = entry(entryCode(e), 0, kLiteral, entryValue(e) & 0xff);
  if (isLiteral(e)) {
    if (out == end) return Status::Full;
    take(entryBits(e));
    *out++ = Byte(entryValue(e));
    if (entryKind(e) == kLiteralPair) *out++ = Byte(entryValue(e) >> 8);
    return Status::Done;
  }
  if (entryKind(e) == kEnd) {
    take(entryBits(e));
    stage_ = finalBlock_ ? Stage::Trailer : Stage::Block;
    return Status::Done;
  }
  if (entryKind(e) != kLength) return Status::Error;
  const std::uint32_t length = entryAmount(e, bits_);
  take(entryBits(e));
  const std::uint32_t d = lookUp(tables_->distance.data(), kDistanceBits, bits_);
  if (entryKind(d) != kLength) return Status::Error;
  const std::uint32_t distance = entryAmount(d, bits_);
  take(entryBits(d));
  if (distance > std::size_t(out - start)) return Status::Error;
  pendingLength_ = length, pendingDistance_ = distance;
  copyPending(out, end);
  return Status::Done;
}

// Codes while the piece has sixteen bytes and the room a whole match: the
// bit buffer refilled eight bytes at a time, which leaves at least 56 bits,
// enough for a length, a distance and their extra bits, or for three
// first-level entries of literals and the look-up of the next code (of at
// most kLitLenBits each). The next code is looked up before the buffer is
// refilled, which leaves its bits as they are. A literal entry's one or two
// bytes are stored as two, the room past them overwritten later.
ZlibInflater::Status ZlibInflater::inflateCodes(Byte* start, Byte*& written, Byte* end) {
  // Locals all: a byte stored through a member or through `written` could
  // be taken to change them.
  Byte* out = written;
  const Byte* in = in_;
  const Byte* const inEnd = inEnd_;
  const std::uint32_t* litLen = tables_->litLen.data();
  const std::uint32_t* distances = tables_->distance.data();
  constexpr std::uint64_t litLenMask = (1u << kLitLenBits) - 1;
  std::uint64_t bits = bits_;
  unsigned count = bitCount_;
  const auto refillBits = [&] {
    bits |= load64(in) << count;
    in += (63 - count) >> 3;
    count |= 56;
  };
  const auto consume = [&](std::uint32_t e) { bits >>= entryBits(e), count -= entryBits(e); };
  const auto literals = [&](std::uint32_t e) {
    const auto pair = std::uint16_t(entryValue(e));
    std::memcpy(out, &pair, 2);
    out += literalBytes(e);
    consume(e);
  };
  Status status = Status::Done;
  if (inEnd - in < 16 || end - out < 258 + 40) return status;
  refillBits();
  std::uint32_t e = litLen[bits & litLenMask];
  for (;;) {
    if (isLiteral(e)) [[likely]] {
      literals(e);
      e = litLen[bits & litLenMask];
      if (isLiteral(e)) {
        literals(e);
        e = litLen[bits & litLenMask];
        if (isLiteral(e)) {
          literals(e);
          e = litLen[bits & litLenMask];
        }
      }
    } else {
      if (entryKind(e) == kLink) e = lookUp(litLen, kLitLenBits, bits);
      if (isLiteral(e)) {
        literals(e);
      } else if (entryKind(e) == kLength) {
        const std::uint32_t length = entryAmount(e, bits);
        consume(e);
        const std::uint32_t d = lookUp(distances, kDistanceBits, bits);
        const std::uint32_t distance = entryAmount(d, bits);
        consume(d);
        if (entryKind(d) != kLength || distance > std::size_t(out - start)) {
          status = Status::Error;
          break;
        }
        copyMatch(out, distance, length);
        out += length;
      } else {
        if (entryKind(e) == kEnd) {
          consume(e);
          stage_ = finalBlock_ ? Stage::Trailer : Stage::Block;
        } else {
          status = Status::Error;
        }
        break;
      }
      e = litLen[bits & litLenMask];
    }
    if (inEnd - in < 16 || end - out < 258 + 40) break;
    refillBits();
  }
  bits_ = bits, bitCount_ = count, in_ = in;
  written = out;
  return status;
}

ZlibInflater::Status ZlibInflater::copyStored(Byte*& out, Byte* end) {
  while (storedLeft_ > 0) {
    if (out == end) return Status::Full;
    if (!refill(8)) return Status::Error;
    *out++ = Byte(take(8));
    --storedLeft_;
  }
  stage_ = finalBlock_ ? Stage::Trailer : Stage::Block;
  return Status::Done;
}

ZlibInflater::Status ZlibInflater::inflate(Byte* buffer, std::size_t& at, std::size_t capacity) {
  Byte* out = buffer + at;
  Byte* const end = buffer + capacity;
  Status status = Status::Done;
  while (status == Status::Done && stage_ != Stage::Done && stage_ != Stage::Failed) {
    switch (stage_) {
      case Stage::Header: status = readHeader() ? Status::Done : Status::Error; break;
      case Stage::Block: status = readBlockStart() ? Status::Done : Status::Error; break;
      case Stage::Stored: status = copyStored(out, end); break;
      case Stage::Trailer:
        adler_ = libdeflate_adler32(adler_, buffer + at, std::size_t(out - (buffer + at)));
        at = std::size_t(out - buffer);
        status = readTrailer() ? Status::Done : Status::Error;
        break;
      default:
        if (pendingLength_ > 0) {
          copyPending(out, end);
          if (pendingLength_ > 0) status = Status::Full;
          break;
        }
        status = inflateCodes(buffer, out, end);
        if (status == Status::Done && stage_ == Stage::Codes) status = stepCodes(buffer, out, end);
        break;
    }
  }
  if (status == Status::Error) stage_ = Stage::Failed;
  if (stage_ == Stage::Failed) return Status::Error;
  adler_ = libdeflate_adler32(adler_, buffer + at, std::size_t(out - (buffer + at)));
  at = std::size_t(out - buffer);
  return stage_ == Stage::Done ? Status::Done : Status::Full;
}

}  // namespace qor::gfx
