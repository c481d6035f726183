#include "engine/gfx/codec/jpeg_dc_scan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "engine/gfx/codec/jpeg_idct_2x2.h"

namespace qor::gfx {

namespace {

// The bits a lookup takes: codes up to this long decode in one step.
constexpr int kLookBits = 9;
// An AC symbol's advance past the end of the block: the end-of-block code.
constexpr int kEndOfBlock = 64;
// The window in which two short AC codes, each with its extra bits, are
// skipped in one step.
constexpr int kPairBits = 12;

// A Huffman table ready for decoding. `fast` holds, for each kLookBits-bit
// prefix that starts with a code that short, the bits to take and what the
// code means in one word: for a DC table the code's length and its symbol
// (the extra bits' count, read next); for an AC table the code's length
// with its extra bits' (which are skipped with it) and how far the code
// moves along the block's 64 terms. 0 sends the code to the longer codes'
// canonical decoding.
struct HuffmanLookup {
  std::array<std::uint16_t, 1 << kLookBits> fast{};
  // For an AC table, the same prefixes' codes in the DC form: the length
  // and the symbol, for the terms that are read rather than skipped.
  std::array<std::uint16_t, 1 << kLookBits> symbolFast{};
  // For an AC table, each kPairBits-bit prefix's first code or, when one
  // more follows it wholly within the prefix and the first does not end the
  // block, both: the bits to take and the advance, in the form of `fast`.
  // 0 for a first code that does not fit the prefix.
  std::array<std::uint16_t, 1 << kPairBits> pairs{};
  // For each length, the largest code of that length (-1 for none) and what
  // turns a code of that length into its symbol's index.
  std::array<std::int32_t, 17> maxCode{};
  std::array<std::int32_t, 17> indexOffset{};
  std::array<std::uint8_t, 256> symbols{};
};

// How far an AC symbol (run << 4 | size) moves along the block: past its
// run of zeros and its own term, 16 terms for the run of 16 zeros (0xF0),
// and to the end for a size of 0 otherwise, as libjpeg reads it.
int acAdvance(std::uint8_t symbol) {
  if (symbol & 15) return (symbol >> 4) + 1;
  return symbol == 0xF0 ? 16 : kEndOfBlock;
}

std::uint16_t fastEntry(int length, std::uint8_t symbol, bool dc) {
  if (dc) return std::uint16_t(length << 8 | symbol);
  return std::uint16_t((length + (symbol & 15)) << 8 | acAdvance(symbol));
}

// The canonical codes of `codes`, or false for a table whose codes do not
// fit their lengths (which libjpeg refuses too) or a DC symbol over 15.
bool buildLookup(const JpegHuffmanCodes& codes, bool dc, HuffmanLookup& out) {
  std::int32_t code = 0;
  int index = 0;
  for (int length = 1; length <= 16; ++length) {
    const int count = codes.counts[std::size_t(length - 1)];
    out.maxCode[std::size_t(length)] = -1;
    if (count > 256 - index) return false;
    out.indexOffset[std::size_t(length)] = index - code;
    for (int i = 0; i < count; ++i, ++index, ++code) {
      if (code >= (std::int32_t(1) << length)) return false;
      const std::uint8_t symbol = codes.symbols[std::size_t(index)];
      if (dc && symbol > 15) return false;
      out.symbols[std::size_t(index)] = symbol;
      if (length <= kLookBits) {
        const int shift = kLookBits - length;
        const std::uint16_t entry = fastEntry(length, symbol, dc);
        const std::uint16_t symbolEntry = fastEntry(length, symbol, true);
        for (int fill = 0; fill < (1 << shift); ++fill) {
          out.fast[std::size_t((code << shift) | fill)] = entry;
          out.symbolFast[std::size_t((code << shift) | fill)] = symbolEntry;
        }
      }
    }
    if (count > 0) out.maxCode[std::size_t(length)] = code - 1;
    if (code >= (std::int32_t(1) << length)) return false;
    code <<= 1;
  }
  return true;
}

// The AC table's `pairs`, from its `fast`: the bits past a code are made-up
// zeros in a lookup, so an entry is used only where its bits all lie
// within the prefix.
void buildPairs(HuffmanLookup& table) {
  constexpr std::uint32_t kMask = (1u << kPairBits) - 1;
  for (std::uint32_t prefix = 0; prefix <= kMask; ++prefix) {
    const std::uint32_t first = table.fast[prefix >> (kPairBits - kLookBits)];
    const std::uint32_t firstBits = first >> 8;
    if (first == 0 || firstBits > std::uint32_t(kPairBits)) continue;
    table.pairs[prefix] = std::uint16_t(first);
    if ((first & 0xFF) == std::uint32_t(kEndOfBlock)) continue;
    const std::uint32_t rest = (prefix << firstBits) & kMask;
    const std::uint32_t second = table.fast[rest >> (kPairBits - kLookBits)];
    if (second == 0 || firstBits + (second >> 8) > std::uint32_t(kPairBits)) continue;
    table.pairs[prefix] = std::uint16_t(first + second);
  }
}

// The entropy-coded bytes, read into the top of a 64-bit word. At a marker
// (or the end of the data) it makes up zero bits, and counts them: the
// scan is damaged when it takes any of them.
class BitReader {
 public:
  BitReader(const std::uint8_t* begin, const std::uint8_t* end) : pos_(begin), end_(end) {}

  // At least 32 bits held.
  void refill() {
    if (held_ >= 32) return;
    if (!atMarker_ && end_ - pos_ >= 8) {
      std::uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word = word << 8 | pos_[i];
      // No 0xFF byte (stuffed or a marker's) among them: the bytes the
      // word has room for go in at once.
      if (((~word - 0x0101010101010101u) & word & 0x8080808080808080u) == 0) {
        const int bytes = (64 - held_) >> 3;
        const std::uint64_t taken = bytes == 8 ? word : word >> (64 - 8 * bytes) << (64 - 8 * bytes);
        bits_ |= taken >> held_;
        held_ += 8 * bytes;
        pos_ += bytes;
        return;
      }
    }
    refillBytes();
  }

  std::uint32_t peek(int count) const { return std::uint32_t(bits_ >> (64 - count)); }
  void take(int count) {
    bits_ <<= count;
    held_ -= count;
  }
  // Whether the scan took bits the data does not hold.
  bool overran() const { return held_ < madeUp_; }

  // Past the padding of the last byte to the marker that must follow it:
  // restart `number` (0 to 7), or with -1 the end of the image or of the
  // data. False for unread data before it or another marker.
  bool passMarker(int number) {
    if (overran() || held_ - madeUp_ >= 8) return false;
    if (!atMarker_) {
      // Only bits of the last byte held: the marker is next.
      if (pos_ != end_ && *pos_ != 0xFF) return false;
      atMarker_ = true;
    }
    const bool end = pos_ == end_;
    if (number < 0) return end || (end_ - pos_ >= 2 && pos_[1] == 0xD9);
    if (end || end_ - pos_ < 2 || pos_[1] != 0xD0 + number) return false;
    pos_ += 2;
    bits_ = 0;
    held_ = 0;
    madeUp_ = 0;
    atMarker_ = false;
    return true;
  }

 private:
  void refillBytes() {
    while (held_ <= 56 && !atMarker_) {
      std::uint8_t byte = 0;
      if (pos_ == end_) {
        atMarker_ = true;
        break;
      }
      byte = *pos_;
      if (byte == 0xFF) {
        if (end_ - pos_ < 2 || pos_[1] != 0) {
          atMarker_ = true;
          break;
        }
        ++pos_;
      }
      ++pos_;
      bits_ |= std::uint64_t(byte) << (56 - held_);
      held_ += 8;
    }
    if (atMarker_ && held_ < 64) {
      madeUp_ += 64 - held_;
      held_ = 64;
    }
  }

  const std::uint8_t* pos_;
  const std::uint8_t* end_;
  std::uint64_t bits_ = 0;
  int held_ = 0;
  int madeUp_ = 0;
  bool atMarker_ = false;
};

// A code longer than kLookBits bits, from the next 16 bits: its length
// (0 for none of the table's) and symbol.
std::uint32_t decodeLong(const HuffmanLookup& table, std::uint32_t next16) {
  for (int length = kLookBits + 1; length <= 16; ++length) {
    const auto code = std::int32_t(next16 >> (16 - length));
    if (code <= table.maxCode[std::size_t(length)]) {
      const auto index = std::size_t(code + table.indexOffset[std::size_t(length)]);
      return std::uint32_t(length) << 8 | table.symbols[index & 255];
    }
  }
  return 0;
}

// The `size` extra bits that follow a code, as the signed value they stand
// for (0 for none).
std::int32_t readValue(BitReader& reader, int size) {
  if (size == 0) return 0;
  const auto extra = std::int32_t(reader.peek(size));
  reader.take(size);
  return extra < (1 << (size - 1)) ? extra - (1 << size) + 1 : extra;
}

// The next code of a table whose `lookup` holds the DC form (length and
// symbol): its symbol, or -1 for a bad code. Takes the code's bits.
int readSymbol(BitReader& reader, const HuffmanLookup& table, const std::array<std::uint16_t, 1 << kLookBits>& lookup) {
  reader.refill();
  std::uint32_t entry = lookup[reader.peek(kLookBits)];
  if (entry == 0) entry = decodeLong(table, reader.peek(16));
  if (entry == 0) return -1;
  reader.take(int(entry >> 8));
  return int(entry & 0xFF);
}

// The next DC difference (false for a bad code).
bool readDcDifference(BitReader& reader, const HuffmanLookup& table, std::int32_t& difference) {
  const int size = readSymbol(reader, table, table.fast);
  if (size < 0) return false;
  difference = readValue(reader, size);
  return true;
}

// Past a block's AC terms (false for a bad code). A run past the last term
// ends the block, as in libjpeg.
bool skipAcTerms(BitReader& reader, const HuffmanLookup& table) {
  // A first code of a pair moves at most 16 terms (an end-of-block code
  // is never one), so up to here a pair's second code is one the block
  // reads; past it, and for a code the pairs do not hold, one code a step.
  constexpr int kPairsUntil = 64 - 16;
  for (int k = 1; k < 64;) {
    reader.refill();
    std::uint32_t entry = k < kPairsUntil ? table.pairs[reader.peek(kPairBits)] : 0;
    if (entry == 0) entry = table.fast[reader.peek(kLookBits)];
    if (entry == 0) {
      const std::uint32_t code = decodeLong(table, reader.peek(16));
      if (code == 0) return false;
      const auto symbol = std::uint8_t(code);
      entry = ((code >> 8) + (symbol & 15)) << 8 | std::uint32_t(acAdvance(symbol));
    }
    reader.take(int(entry >> 8));
    k += int(entry & 0xFF);
  }
  return true;
}

// Zigzag position -> natural position (row * 8 + column) of the block's
// terms, and past the end 63, where libjpeg puts a term that a damaged run
// takes beyond the block.
constexpr std::array<std::uint8_t, 80> naturalOrder() {
  std::array<std::uint8_t, 80> order{};
  int k = 0;
  for (int diagonal = 0; diagonal < 15; ++diagonal) {
    const int first = std::max(0, diagonal - 7), last = std::min(diagonal, 7);
    for (int i = first; i <= last; ++i) {
      // Odd diagonals run down to the left, even ones up to the right.
      const int row = diagonal % 2 ? i : diagonal - i;
      order[std::size_t(k++)] = std::uint8_t(row * 8 + diagonal - row);
    }
  }
  for (; k < 80; ++k) order[std::size_t(k)] = 63;
  return order;
}

// The slot among the 2 x 2 transform's 25 terms of each zigzag position, and
// 25 (a slot nothing reads) for the terms it does not read.
constexpr std::array<std::uint8_t, 80> reducedSlots() {
  std::array<int, 8> line{};
  line.fill(-1);
  for (std::size_t i = 0; i < kIdct2x2Lines.size(); ++i) line[std::size_t(kIdct2x2Lines[i])] = int(i);
  std::array<std::uint8_t, 80> slots{};
  const auto order = naturalOrder();
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const int row = line[order[k] / 8], column = line[order[k] % 8];
    slots[k] = std::uint8_t(row < 0 || column < 0 ? 25 : row * 5 + column);
  }
  return slots;
}

constexpr std::array<std::uint8_t, 80> kReducedSlots = reducedSlots();

// A block's AC terms that the 2 x 2 transform reads into `terms` (zero for
// those the data leaves out), the rest skipped; false for a bad code. Like
// libjpeg, a run past the last term puts its term at the last. `read` tells
// whether any of the transform's terms was there.
bool readReducedTerms(BitReader& reader, const HuffmanLookup& table, std::array<std::int16_t, 26>& terms,
                      bool& read) {
  for (int k = 1; k < 64;) {
    const int symbol = readSymbol(reader, table, table.symbolFast);
    if (symbol < 0) return false;
    const int size = symbol & 15, run = symbol >> 4;
    if (size == 0) {
      if (run != 15) break;
      k += 16;
      continue;
    }
    k += run;
    const std::uint8_t slot = kReducedSlots[std::size_t(k)];
    // (A value of at most 15 bits.)
    terms[slot] = std::int16_t(readValue(reader, size));
    read |= slot < 25;
    ++k;
  }
  return true;
}

// A block's mean from its DC term as libjpeg's 1 x 1 inverse transform
// gives it: the term kept to 16 bits, times the quantiser, an eighth
// rounded, and its range limit, which clamps what a real picture's terms
// give and wraps around beyond (indexing by the low 10 bits).
std::uint8_t blockMean(std::int32_t dc, int quantiser) {
  const std::int32_t value = std::int32_t(std::int16_t(dc)) * quantiser;
  const std::int32_t mean = (value + 4) >> 3;
  const std::int32_t wrapped = mean & 1023;
  if (wrapped < 128) return std::uint8_t(wrapped + 128);
  if (wrapped < 512) return 255;
  if (wrapped < 896) return 0;
  return std::uint8_t(wrapped - 896);
}

struct ComponentState {
  const JpegDcComponent* component;
  const HuffmanLookup* dc;
  const HuffmanLookup* ac;
  std::vector<std::uint8_t>* plane;
  // For a block side of 2: the quantisers of the transform's terms, and
  // the terms of the block being read (one slot more for those it skips).
  std::array<std::uint16_t, 25> reducedQuantisers{};
  std::array<std::int16_t, 26> terms{};
  std::int32_t prediction = 0;
};

std::array<std::uint16_t, 25> reducedQuantisers(const JpegDcComponent& c) {
  std::array<std::uint16_t, 25> out{};
  for (std::size_t r = 0; r < 5; ++r) {
    for (std::size_t col = 0; col < 5; ++col) {
      out[5 * r + col] = c.quantisers[std::size_t(kIdct2x2Lines[r] * 8 + kIdct2x2Lines[col])];
    }
  }
  return out;
}

// Term times quantiser as libjpeg keeps both: to 16 bits.
std::int16_t dequantised(std::int32_t term, std::uint16_t quantiser) {
  return std::int16_t(std::uint16_t(std::uint32_t(term) * quantiser));
}

// The 2 x 2 samples of the block at (x, y) from the state's terms (of
// which those but its DC term `dc` are all 0 unless `anyAc`).
void storeReduced(ComponentState& state, std::int32_t dc, bool anyAc, int x, int y) {
  std::array<std::uint8_t, 4> samples{};
  if (anyAc) {
    state.terms[0] = std::int16_t(dc);
    Idct2x2Terms terms{};
    for (std::size_t i = 0; i < terms.size(); ++i) terms[i] = dequantised(state.terms[i], state.reducedQuantisers[i]);
    samples = jpegIdct2x2(terms);
  } else {
    samples.fill(jpegIdct2x2Flat(dequantised(dc, state.reducedQuantisers[0])));
  }
  const std::size_t width = 2 * std::size_t(state.component->widthInBlocks);
  std::uint8_t* top = state.plane->data() + 2 * std::size_t(y) * width + 2 * std::size_t(x);
  std::memcpy(top, samples.data(), 2);
  std::memcpy(top + width, samples.data() + 2, 2);
}

// One block of a component, stored when it is within the picture.
bool decodeBlock(BitReader& reader, ComponentState& state, int x, int y) {
  const JpegDcComponent& c = *state.component;
  std::int32_t difference = 0;
  if (!readDcDifference(reader, *state.dc, difference)) return false;
  state.prediction = std::int32_t(std::uint32_t(state.prediction) + std::uint32_t(difference));
  const bool inside = x < c.widthInBlocks && y < c.heightInBlocks;
  if (c.blockSide == 1) {
    if (!skipAcTerms(reader, *state.ac)) return false;
    if (inside) {
      (*state.plane)[std::size_t(y) * std::size_t(c.widthInBlocks) + std::size_t(x)] =
          blockMean(state.prediction, c.dcQuantiser);
    }
    return true;
  }
  state.terms = {};
  bool read = false;
  if (!readReducedTerms(reader, *state.ac, state.terms, read)) return false;
  if (inside) storeReduced(state, state.prediction, read, x, y);
  return true;
}

// One MCU's blocks.
bool decodeMcu(BitReader& reader, std::vector<ComponentState>& states, int mcuX, int mcuY) {
  for (ComponentState& state : states) {
    const JpegDcComponent& c = *state.component;
    for (int by = 0; by < c.mcuBlocksHigh; ++by) {
      for (int bx = 0; bx < c.mcuBlocksWide; ++bx) {
        if (!decodeBlock(reader, state, mcuX * c.mcuBlocksWide + bx, mcuY * c.mcuBlocksHigh + by)) return false;
      }
    }
  }
  return true;
}

bool decodeMcus(BitReader& reader, const JpegDcScanLayout& layout, std::vector<ComponentState>& states) {
  int untilRestart = layout.restartInterval;
  int restartNumber = 0;
  for (int y = 0; y < layout.mcusHigh; ++y) {
    for (int x = 0; x < layout.mcusWide; ++x) {
      if (layout.restartInterval > 0 && untilRestart == 0) {
        if (!reader.passMarker(restartNumber)) return false;
        restartNumber = (restartNumber + 1) & 7;
        untilRestart = layout.restartInterval;
        for (ComponentState& state : states) state.prediction = 0;
      }
      if (!decodeMcu(reader, states, x, y)) return false;
      --untilRestart;
    }
    // Data that ran out leaves only made-up zero bits: stop at the row.
    if (reader.overran()) return false;
  }
  return reader.passMarker(-1);
}

bool validLayout(const JpegDcScanLayout& layout) {
  if (layout.components.empty() || layout.components.size() > 4 || layout.mcusWide <= 0 || layout.mcusHigh <= 0 ||
      layout.restartInterval < 0) {
    return false;
  }
  for (const JpegDcComponent& c : layout.components) {
    if (c.mcuBlocksWide < 1 || c.mcuBlocksWide > 4 || c.mcuBlocksHigh < 1 || c.mcuBlocksHigh > 4 ||
        c.widthInBlocks <= 0 || c.heightInBlocks <= 0 || c.dcQuantiser < 0 || c.dcQuantiser > 32767 ||
        (c.blockSide != 1 && c.blockSide != 2) ||
        c.dcCodes == nullptr || c.acCodes == nullptr ||
        std::int64_t(c.widthInBlocks) > std::int64_t(layout.mcusWide) * c.mcuBlocksWide ||
        std::int64_t(c.heightInBlocks) > std::int64_t(layout.mcusHigh) * c.mcuBlocksHigh) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::vector<std::uint8_t>>> decodeJpegDcScan(const JpegDcScanLayout& layout,
                                                                       std::span<const std::uint8_t> data) {
  if (!validLayout(layout)) return std::nullopt;
  const std::size_t count = layout.components.size();
  try {
    std::vector<HuffmanLookup> tables(2 * count);
    std::vector<std::vector<std::uint8_t>> planes(count);
    std::vector<ComponentState> states;
    for (std::size_t i = 0; i < count; ++i) {
      const JpegDcComponent& c = layout.components[i];
      if (!buildLookup(*c.dcCodes, true, tables[2 * i]) || !buildLookup(*c.acCodes, false, tables[2 * i + 1])) {
        return std::nullopt;
      }
      if (c.blockSide == 1) buildPairs(tables[2 * i + 1]);
      planes[i].resize(std::size_t(c.widthInBlocks) * std::size_t(c.heightInBlocks) * std::size_t(c.blockSide) *
                       std::size_t(c.blockSide));
      states.push_back(ComponentState{&c, &tables[2 * i], &tables[2 * i + 1], &planes[i], reducedQuantisers(c)});
    }
    BitReader reader(data.data(), data.data() + data.size());
    if (!decodeMcus(reader, layout, states)) return std::nullopt;
    return planes;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace qor::gfx
