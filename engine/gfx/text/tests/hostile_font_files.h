// Hostile font files for tests, made from fonts Debian ships by small
// byte patches: table directories and tables that FreeType accepts but
// HarfBuzz refuses, and tables that ended Cairo's PDF font subsetting
// (found by fuzzing).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qor::gfx::testing {

inline const std::string kDejaVuSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kInterCffFile = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";

using FontBytes = std::vector<std::uint8_t>;

// The file's bytes, read in one call: copying them through a stream
// iterator took this instrumented build a second for every few files.
inline FontBytes readFontFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
  FontBytes bytes(std::size_t(std::max<std::streamoff>(size, 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
  if (bytes.size() < 12) throw std::runtime_error("no font file at " + path);
  return bytes;
}

inline std::uint32_t readBig(const FontBytes& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) v = v << 8 | b.at(at + std::size_t(i));
  return v;
}

inline void writeBig(FontBytes& b, std::size_t at, int size, std::uint32_t v) {
  for (int i = size - 1; i >= 0; --i, v >>= 8) b.at(at + std::size_t(i)) = std::uint8_t(v);
}

// Where the table directory's record of `tag` starts, and the table's
// offset.
struct TableAt {
  std::size_t record = 0;
  std::size_t offset = 0;
};

inline TableAt tableOf(const FontBytes& b, const char* tag) {
  const std::uint32_t count = readBig(b, 4, 2);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (std::string(b.begin() + std::ptrdiff_t(record), b.begin() + std::ptrdiff_t(record) + 4) == tag) {
      return {record, readBig(b, record + 8, 4)};
    }
  }
  throw std::runtime_error(std::string("no table ") + tag);
}

// The table directory claims 65535 tables: FreeType opens a TrueType file
// all the same, HarfBuzz's sanitizer refuses it.
inline FontBytes withTableCount0xFFFF(FontBytes b) {
  writeBig(b, 4, 2, 0xFFFF);
  return b;
}

// The directory gives the 'maxp' table 2 bytes: FreeType still reads the
// glyph count, HarfBuzz finds none.
inline FontBytes withMaxpCutShort(FontBytes b) {
  writeBig(b, tableOf(b, "maxp").record + 12, 4, 2);
  return b;
}

// 'maxp' counts no glyphs: FreeType counts a CFF font's charstrings
// instead, HarfBuzz finds none.
inline FontBytes withMaxpCountingNoGlyphs(FontBytes b) {
  writeBig(b, tableOf(b, "maxp").offset + 4, 2, 0);
  return b;
}

// 'name' claims 65535 records and none of its real ones is of a platform
// anybody reads: Cairo's name lookup walks off the table (SIGSEGV).
inline FontBytes withRunawayNameRecords(FontBytes b) {
  const std::size_t name = tableOf(b, "name").offset;
  const std::uint32_t count = readBig(b, name + 2, 2);
  writeBig(b, name + 2, 2, 0xFFFF);
  for (std::size_t i = 0; i < count; ++i) writeBig(b, name + 6 + 12 * i, 2, 7);
  return b;
}

// The CFF table's structures that the patches below touch.
struct CffLayout {
  std::size_t cff = 0;          // the table's offset in the file
  std::size_t charStrings = 0;  // offsets from the table's start
  std::size_t privateDict = 0;
  std::size_t privateSize = 0;
  std::optional<std::size_t> localSubrs;  // from the Private DICT's start
};

// The offset just past the INDEX at `at` (offsets from `base`).
inline std::size_t indexEnd(const FontBytes& b, std::size_t at) {
  const std::uint32_t count = readBig(b, at, 2);
  if (count == 0) return at + 2;
  const int offSize = b.at(at + 2);
  const std::size_t data = at + 3 + (count + 1) * std::size_t(offSize) - 1;
  return data + readBig(b, at + 3 + count * std::size_t(offSize), offSize);
}

// The operators of a DICT with their last two integer operands.
inline std::vector<std::pair<int, std::pair<long, long>>> dictOperators(const FontBytes& b, std::size_t at,
                                                                        std::size_t end) {
  std::vector<std::pair<int, std::pair<long, long>>> ops;
  std::vector<long> operands;
  while (at < end) {
    const int v = b.at(at);
    if (v <= 21) {
      const int op = v == 12 ? 1200 + b.at(at + 1) : v;
      at += v == 12 ? 2 : 1;
      const long last = operands.empty() ? 0 : operands.back();
      const long before = operands.size() > 1 ? operands[operands.size() - 2] : 0;
      ops.push_back({op, {before, last}});
      operands.clear();
    } else if (v == 28) {
      operands.push_back(std::int16_t(readBig(b, at + 1, 2)));
      at += 3;
    } else if (v == 29) {
      operands.push_back(std::int32_t(readBig(b, at + 1, 4)));
      at += 5;
    } else if (v == 30) {
      for (++at; (b.at(at) & 0x0F) != 0x0F && (b.at(at) >> 4) != 0x0F; ++at) {
      }
      ++at;
      operands.push_back(0);
    } else if (v >= 32 && v <= 246) {
      operands.push_back(v - 139);
      ++at;
    } else if (v >= 247 && v <= 250) {
      operands.push_back((v - 247) * 256 + b.at(at + 1) + 108);
      at += 2;
    } else if (v >= 251 && v <= 254) {
      operands.push_back(-(v - 251) * 256 - b.at(at + 1) - 108);
      at += 2;
    } else {
      ++at;
    }
  }
  return ops;
}

inline CffLayout cffLayout(const FontBytes& b) {
  CffLayout layout;
  layout.cff = tableOf(b, "CFF ").offset;
  const std::size_t base = layout.cff;
  const std::size_t names = base + b.at(base + 2);
  const std::size_t topIndex = indexEnd(b, names);
  const int offSize = b.at(topIndex + 2);
  const std::size_t topData = topIndex + 3 + 2 * std::size_t(offSize) - 1;
  const std::size_t topStart = topData + readBig(b, topIndex + 3, offSize);
  const std::size_t topEnd = topData + readBig(b, topIndex + 3 + std::size_t(offSize), offSize);
  for (const auto& [op, operands] : dictOperators(b, topStart, topEnd)) {
    if (op == 17) layout.charStrings = std::size_t(operands.second);
    if (op == 18) layout.privateSize = std::size_t(operands.first), layout.privateDict = std::size_t(operands.second);
  }
  const std::size_t privateStart = base + layout.privateDict;
  for (const auto& [op, operands] : dictOperators(b, privateStart, privateStart + layout.privateSize)) {
    if (op == 19) layout.localSubrs = std::size_t(operands.second);
  }
  return layout;
}

// The Private DICT loses its Subrs operator (its last byte) while the
// charstrings still call local subroutines: Cairo's CFF subsetter fails
// the assertion of _cairo_array_index and aborts.
inline FontBytes withoutLocalSubrs(FontBytes b) {
  const CffLayout cff = cffLayout(b);
  const std::size_t last = cff.cff + cff.privateDict + cff.privateSize - 1;
  if (b.at(last) != 19) throw std::runtime_error("the Private DICT does not end with Subrs");
  b.at(last) = 139;  // the operand 0
  return b;
}

// The CharStrings INDEX counts no glyphs: Cairo's CFF subsetter reads past
// its arrays (SIGSEGV).
inline FontBytes withoutCharStrings(FontBytes b) {
  const CffLayout cff = cffLayout(b);
  writeBig(b, cff.cff + cff.charStrings, 2, 0);
  return b;
}

// Every offset inside the Local Subrs INDEX (the last structure of the
// table) lies 8 KiB further on, past the table's end: Cairo's CFF
// subsetter copies the subroutines it needs from there (heap overflow).
inline FontBytes withLocalSubrsPastTheEnd(FontBytes b) {
  const CffLayout cff = cffLayout(b);
  if (!cff.localSubrs) throw std::runtime_error("no local subroutines");
  const std::size_t at = cff.cff + cff.privateDict + *cff.localSubrs;
  const std::uint32_t count = readBig(b, at, 2);
  const int offSize = b.at(at + 2);
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t offset = at + 3 + i * std::size_t(offSize);
    const std::uint32_t limit = offSize >= 4 ? 0xFFFFFFFFu : (1u << (8 * offSize)) - 1;
    writeBig(b, offset, offSize, std::min<std::uint32_t>(readBig(b, offset, offSize) + 0x2000, limit));
  }
  return b;
}

}  // namespace qor::gfx::testing
