#include "engine/serialize/text_envelope.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/utils/huge_pages.h"

namespace qor::serialize {
namespace {

constexpr std::string_view kQOR1Prefix = "QOR1";
constexpr std::string_view kQOR2Prefix = "QOR2";

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) {
    entry = kNotInAlphabet;
  }
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = makeDecodeTable();

std::size_t encodedSize(std::string_view prefix, std::size_t length) { return prefix.size() + (length + 2) / 3 * 4; }

// The two characters of each 12 bits, in memory order: a group of three
// bytes is two look-ups.
constexpr std::array<std::uint16_t, 4096> makePairTable() {
  std::array<std::uint16_t, 4096> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto first = static_cast<std::uint16_t>(static_cast<unsigned char>(kAlphabet[i >> 6]));
    const auto second = static_cast<std::uint16_t>(static_cast<unsigned char>(kAlphabet[i & 63]));
    table[i] = std::endian::native == std::endian::little ? std::uint16_t(first | second << 8)
                                                           : std::uint16_t(first << 8 | second);
  }
  return table;
}

constexpr std::array<std::uint16_t, 4096> kPairTable = makePairTable();

#if defined(__x86_64__)
#define QOR_BASE64_X86 1

// Encodes groups of twelve bytes into sixteen characters while sixteen bytes
// can be read (the loads take four bytes more than they use); returns how
// many bytes it encoded, a multiple of three. The six-bit values are
// gathered with a byte shuffle and two multiplications, and each value
// becomes its character by adding the offset of its range of the alphabet.
__attribute__((target("ssse3"))) std::size_t encodeGroupsSsse3(const std::uint8_t* data, std::size_t length,
                                                               char* to) {
  const __m128i gather = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
  const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  std::size_t i = 0;
  for (; i + 16 <= length; i += 12, to += 16) {
    const __m128i in = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), gather);
    const __m128i high = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
    const __m128i low = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
    const __m128i values = _mm_or_si128(high, low);
    // 0..25 -> 13, 26..51 -> 0, 52..63 -> 1..12: the index of the offset.
    __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
    range = _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), values), _mm_set1_epi8(13)));
    const __m128i letters = _mm_add_epi8(_mm_shuffle_epi8(offsets, range), values);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), letters);
  }
  return i;
}

bool hasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// Writes `prefix` and the padded Base64 of the bytes to `to`, which has room
// for encodedSize(prefix, length) characters.
void encodeInto(std::string_view prefix, const std::uint8_t* data, std::size_t length, char* to) {
  to = std::copy(prefix.begin(), prefix.end(), to);
  std::size_t i = 0;
#ifdef QOR_BASE64_X86
  if (hasSsse3()) {
    i = encodeGroupsSsse3(data, length, to);
    to += i / 3 * 4;
  }
#endif
  for (; i + 3 <= length; i += 3, to += 4) {
    const std::uint32_t group = std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8 | data[i + 2];
    const std::uint16_t high = kPairTable[group >> 12];
    const std::uint16_t low = kPairTable[group & 0xFFFu];
    std::memcpy(to, &high, 2);
    std::memcpy(to + 2, &low, 2);
  }
  const std::size_t rest = length - i;
  if (rest == 1) {
    const unsigned b0 = data[i];
    to[0] = kAlphabet[b0 >> 2];
    to[1] = kAlphabet[(b0 & 3u) << 4];
  } else if (rest == 2) {
    const unsigned b0 = data[i], b1 = data[i + 1];
    to[0] = kAlphabet[b0 >> 2];
    to[1] = kAlphabet[((b0 & 3u) << 4) | (b1 >> 4)];
    to[2] = kAlphabet[(b1 & 15u) << 2];
  }
  if (rest != 0) std::fill(to + rest + 1, to + 4, '=');
}

std::string encodeWithPrefix(std::string_view prefix, const std::uint8_t* data, std::size_t length) {
  // Sized once and written in place: documents run to hundreds of megabytes.
  const std::size_t size = encodedSize(prefix, length);
  std::string out;
  out.resize_and_overwrite(size, [&](char* to, std::size_t) {
    utils::adviseHugePages(to, size);
    encodeInto(prefix, data, length, to);
    return size;
  });
  return out;
}

// The six bits of a character at each of the four places of a group,
// shifted into place; a character outside the alphabet has bit 31 set at
// every place, so one test of the OR of a group's four entries finds it.
constexpr std::uint32_t kOutsideAlphabet = 0x80000000u;

constexpr std::array<std::uint32_t, 256> makePlacedTable(unsigned shift) {
  std::array<std::uint32_t, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    table[c] = kDecodeTable[c] == kNotInAlphabet ? kOutsideAlphabet : std::uint32_t(kDecodeTable[c]) << shift;
  }
  return table;
}

constexpr std::array<std::array<std::uint32_t, 256>, 4> kPlacedTables = {
    makePlacedTable(18), makePlacedTable(12), makePlacedTable(6), makePlacedTable(0)};

// The 24 bits of the group of four characters at `in`, or a value with
// kOutsideAlphabet set when one of them is outside the alphabet.
inline std::uint32_t decodeGroup(const unsigned char* in) {
  return kPlacedTables[0][in[0]] | kPlacedTables[1][in[1]] | kPlacedTables[2][in[2]] | kPlacedTables[3][in[3]];
}

#ifdef QOR_BASE64_X86
// The tables of the block decoders, sixteen bytes each (the AVX2 decoder
// takes each for both halves of its block): the classes of a character's low
// and high four bits, the offset of each range of the alphabet by the high
// four bits, and where the three bytes of each group of four go.
alignas(16) constexpr std::int8_t kLowClasses[16] = {0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                     0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A};
alignas(16) constexpr std::int8_t kHighClasses[16] = {0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                                      0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10};
alignas(16) constexpr std::int8_t kRangeOffsets[16] = {0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0};
alignas(16) constexpr std::int8_t kGroupOrder[16] = {2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1};

inline __m128i loadTable(const std::int8_t (&table)[16]) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
}

// Decodes blocks of sixteen characters into twelve bytes while every
// character of the block is in the alphabet and twenty characters are left
// (each store writes sixteen bytes, the last four overwritten by the next
// block; the room of the whole decoding has two bytes to spare). Returns how
// many characters it decoded, a multiple of sixteen: the block that holds a
// character outside the alphabet is left to the decoding of single groups.
//
// A character is in the alphabet when the classes of its low and its high
// four bits share no bit; its value is the character plus the offset of its
// range, found by its high four bits ('/' shares them with '+' and is set
// apart by one comparison).
__attribute__((target("ssse3"))) std::size_t decodeBlocksSsse3(const unsigned char* in, std::size_t size,
                                                               std::uint8_t* to) {
  const __m128i lowClasses = loadTable(kLowClasses);
  const __m128i highClasses = loadTable(kHighClasses);
  const __m128i offsets = loadTable(kRangeOffsets);
  const __m128i order = loadTable(kGroupOrder);
  std::size_t i = 0;
  for (; i + 20 <= size; i += 16, to += 12) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i high = _mm_and_si128(_mm_srli_epi32(chars, 4), _mm_set1_epi8(0x0F));
    const __m128i low = _mm_and_si128(chars, _mm_set1_epi8(0x0F));
    const __m128i foreign = _mm_and_si128(_mm_shuffle_epi8(lowClasses, low), _mm_shuffle_epi8(highClasses, high));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(foreign, _mm_setzero_si128())) != 0xFFFF) break;
    const __m128i slash = _mm_cmpeq_epi8(chars, _mm_set1_epi8('/'));
    const __m128i values = _mm_add_epi8(chars, _mm_shuffle_epi8(offsets, _mm_add_epi8(slash, high)));
    // Pairs of six bits into twelve, pairs of twelve into twenty-four, then
    // the three bytes of each group in memory order.
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(groups, order));
  }
  return i;
}

// The same in blocks of thirty-two characters into twenty-four bytes, while
// forty characters are left (each store writes thirty-two bytes). Each half
// of a block is decoded as above; the two halves' twelve bytes are then
// moved together.
__attribute__((target("avx2"))) std::size_t decodeBlocksAvx2(const unsigned char* in, std::size_t size,
                                                             std::uint8_t* to) {
  const __m256i lowClasses = _mm256_broadcastsi128_si256(loadTable(kLowClasses));
  const __m256i highClasses = _mm256_broadcastsi128_si256(loadTable(kHighClasses));
  const __m256i offsets = _mm256_broadcastsi128_si256(loadTable(kRangeOffsets));
  const __m256i order = _mm256_broadcastsi128_si256(loadTable(kGroupOrder));
  const __m256i halves = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  std::size_t i = 0;
  for (; i + 40 <= size; i += 32, to += 24) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(chars, 4), _mm256_set1_epi8(0x0F));
    const __m256i low = _mm256_and_si256(chars, _mm256_set1_epi8(0x0F));
    const __m256i foreign =
        _mm256_and_si256(_mm256_shuffle_epi8(lowClasses, low), _mm256_shuffle_epi8(highClasses, high));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(foreign, _mm256_setzero_si256())) != -1) break;
    const __m256i slash = _mm256_cmpeq_epi8(chars, _mm256_set1_epi8('/'));
    const __m256i values = _mm256_add_epi8(chars, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(slash, high)));
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, order), halves);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), bytes);
  }
  return i;
}
#endif

// Writes the bytes of the longest prefix of `text` that is in the alphabet
// to `to` (room for text.size() / 4 * 3 + 2 bytes); returns their number.
// One pass: whole groups of four are decoded while all four are in the
// alphabet, thirty-two or sixteen characters at a time where the processor
// can, else two groups at a time while eight characters are left; the group
// that holds the end of the prefix is decoded alone. Every store ends at or
// before the end of the characters read for it, so `to` may be the text's
// own first byte (or any byte before it): the bytes go where characters
// already read stood.
std::size_t decodePrefix(std::string_view text, std::uint8_t* to, std::size_t* prefix = nullptr) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::uint8_t* const first = to;
  std::size_t i = 0;
#ifdef QOR_BASE64_X86
  if (hasAvx2()) {
    i = decodeBlocksAvx2(in, size, to);
    to += i / 4 * 3;
  }
  if (hasSsse3()) {
    const std::size_t more = decodeBlocksSsse3(in + i, size - i, to);
    i += more;
    to += more / 4 * 3;
  }
#endif
  for (; i + 8 <= size; i += 8, to += 6) {
    const std::uint32_t high = decodeGroup(in + i);
    const std::uint32_t low = decodeGroup(in + i + 4);
    if (((high | low) & kOutsideAlphabet) != 0) break;
    // Six bytes in one store of eight, the last two overwritten by the next
    // store: the room has two bytes to spare beyond the last whole group.
    const std::uint64_t both = std::uint64_t(high) << 40 | std::uint64_t(low) << 16;
    const std::uint64_t bytes = std::endian::native == std::endian::little ? __builtin_bswap64(both) : both;
    std::memcpy(to, &bytes, 8);
  }
  for (; i + 4 <= size; i += 4, to += 3) {
    const std::uint32_t group = decodeGroup(in + i);
    if ((group & kOutsideAlphabet) != 0) break;
    // Four bytes in one store, the fourth overwritten by the next group.
    const std::uint32_t bytes = std::endian::native == std::endian::little ? __builtin_bswap32(group << 8) : group << 8;
    std::memcpy(to, &bytes, 4);
  }
  // The rest: up to three characters of the alphabet before the end or the
  // first character outside it.
  unsigned s[3] = {0, 0, 0};
  std::size_t rest = 0;
  while (rest < 3 && i + rest < size && kDecodeTable[in[i + rest]] != kNotInAlphabet) {
    s[rest] = kDecodeTable[in[i + rest]];
    ++rest;
  }
  if (rest >= 2) *to++ = static_cast<std::uint8_t>(((s[0] << 2) | (s[1] >> 4)) & 0xFFu);
  if (rest == 3) *to++ = static_cast<std::uint8_t>(((s[1] << 4) | (s[2] >> 2)) & 0xFFu);
  if (prefix != nullptr) *prefix = i + rest;
  return static_cast<std::size_t>(to - first);
}

std::size_t decodedBound(std::string_view text) { return text.size() / 4 * 3 + 2; }

}  // namespace

void encodeBase64Into(const std::uint8_t* data, std::size_t length, char* to) { encodeInto({}, data, length, to); }

std::string encodeBase64(const std::uint8_t* data, std::size_t length) {
  return encodeWithPrefix({}, data, length);
}

std::string decodeBase64(std::string_view text) {
  std::string out;
  out.resize_and_overwrite(decodedBound(text), [&](char* data, std::size_t) {
    utils::adviseHugePages(data, decodedBound(text));
    return decodePrefix(text, reinterpret_cast<std::uint8_t*>(data));
  });
  return out;
}

std::string encodeQOR1String(std::string_view text) {
  return encodeWithPrefix(kQOR1Prefix, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void encodeQOR1String(std::string_view text, std::vector<std::uint8_t>& out) {
  const std::size_t size = encodedSize(kQOR1Prefix, text.size());
  out.clear();
  out.reserve(size);
  utils::adviseHugePages(out.data(), size);
  out.resize(size);
  encodeInto(kQOR1Prefix, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
             reinterpret_cast<char*>(out.data()));
}

std::string decodeQOR1String(std::string_view text) {
  if (!text.starts_with(kQOR1Prefix)) {
    std::string copy;
    // The size is the text's: the operation is handed the string's new
    // capacity where it grows from its inline room (30 for a text of 25).
    copy.resize_and_overwrite(text.size(), [&](char* to, std::size_t) {
      utils::adviseHugePages(to, text.size());
      std::copy(text.begin(), text.end(), to);
      return text.size();
    });
    return copy;
  }
  return decodeBase64(text.substr(kQOR1Prefix.size()));
}

void decodeQOR1InPlace(std::string& text) {
  if (!text.starts_with(kQOR1Prefix)) return;
  const std::string_view body = std::string_view(text).substr(kQOR1Prefix.size());
  text.resize(decodePrefix(body, reinterpret_cast<std::uint8_t*>(text.data())));
}

bool isQOR1Envelope(const types::TextChunks& text) {
  return text.length >= kQOR1Prefix.size() && text.read(0, kQOR1Prefix.size()) == kQOR1Prefix;
}

std::string decodeQOR1Chunks(const types::TextChunks& envelope, std::size_t chunkUnits) {
  std::string out;
  decodeQOR1Chunks(envelope, out, chunkUnits);
  return out;
}

void decodeQOR1Chunks(const types::TextChunks& envelope, std::string& out, std::size_t chunkUnits) {
  const std::size_t room = decodedQOR1Room(envelope);
  // Nothing of what it held is copied where it has to grow.
  out.clear();
  out.resize_and_overwrite(room, [&](char* data, std::size_t) {
    utils::adviseHugePages(data, room);
    return decodeQOR1Chunks(envelope, data, chunkUnits);
  });
}

std::size_t decodedQOR1Room(const types::TextChunks& envelope) {
  return (envelope.length - kQOR1Prefix.size()) / 4 * 3 + 2;
}

std::size_t decodeQOR1Chunks(const types::TextChunks& envelope, char* out, std::size_t chunkUnits,
                             std::size_t* base64Units) {
  // Each chunk starts a group of four: its bytes are those of its
  // characters alone. Decoding ends with the first chunk that holds the end
  // of the alphabet's prefix (a character outside it, or the text's end); a
  // non-ASCII character is UTF-8 bytes outside the alphabet, as in the whole
  // text's UTF-8, and a chunk holds one where it is longer than asked.
  chunkUnits = std::max<std::size_t>(chunkUnits / 4 * 4, 4);
  const std::size_t units = envelope.length - kQOR1Prefix.size();
  auto* to = reinterpret_cast<std::uint8_t*>(out);
  std::size_t end = 0;
  for (std::size_t from = 0; from < units;) {
    const std::size_t count = std::min(chunkUnits, units - from);
    const std::string_view chunk = envelope.read(kQOR1Prefix.size() + from, count);
    // Past `count` bytes a chunk holds a non-ASCII character within its
    // first `count`: decoding ends there, and the room holds what the
    // decoding of `count` bytes writes. The characters of the alphabet
    // before it are one byte each, as many as the units they are.
    std::size_t prefix = 0;
    const std::size_t written = decodePrefix(chunk.substr(0, count), to, &prefix);
    to += written;
    end = from + prefix;
    from += count;
    if (chunk.size() != count || prefix != count) break;
  }
  if (base64Units != nullptr) *base64Units = end;
  return static_cast<std::size_t>(to - reinterpret_cast<std::uint8_t*>(out));
}

std::size_t qor1TailBytes(const types::TextChunks& envelope, std::size_t base64Units, std::size_t atMost) {
  const std::size_t from = std::min(envelope.length, kQOR1Prefix.size() + base64Units);
  const std::size_t units = envelope.length - from;
  // Each unit is a byte at least; read at once, a surrogate pair is never
  // split into two replacement characters.
  if (units > atMost) return units;
  return units == 0 ? 0 : envelope.read(from, units).size();
}

std::string encodeQOR2String(std::span<const std::uint8_t> compressed) {
  return encodeWithPrefix(kQOR2Prefix, compressed.data(), compressed.size());
}

std::optional<std::vector<std::uint8_t>> decodeQOR2String(std::string_view text) {
  if (text.size() <= kQOR2Prefix.size() || !text.starts_with(kQOR2Prefix)) {
    return std::nullopt;
  }
  const std::string_view body = text.substr(kQOR2Prefix.size());
  std::vector<std::uint8_t> bytes(decodedBound(body));
  bytes.resize(decodePrefix(body, bytes.data()));
  return bytes;
}

}  // namespace qor::serialize
