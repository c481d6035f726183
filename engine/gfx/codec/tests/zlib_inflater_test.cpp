// The streaming inflater against zlib's own: seeded random data of
// literals, runs and far repeats, deflated at every level and strategy, in
// pieces of random sizes and into buffers of random room, gives zlib's
// bytes; damaged streams get zlib's verdict (a refusal, or the same bytes).
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "engine/gfx/codec/zlib_inflater.h"

namespace qor::gfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomData(std::mt19937& random, std::size_t size) {
  Bytes data;
  while (data.size() < size) {
    switch (random() % 4) {
      case 0:
        for (int i = int(random() % 200); i > 0; --i) data.push_back(std::uint8_t(random()));
        break;
      case 1: data.insert(data.end(), 1 + random() % 300, std::uint8_t(random())); break;
      default: {
        if (data.empty()) break;
        const std::size_t distance = 1 + random() % std::min<std::size_t>(data.size(), 40000);
        for (int i = int(3 + random() % 400); i > 0; --i) data.push_back(data[data.size() - distance]);
      }
    }
  }
  data.resize(size);
  return data;
}

// Bytes of a narrow spread around a slow drift, as the filtered rows of a
// photo are: their codes are short, and most first-level entries of the
// inflater's table give two literals.
Bytes narrowData(std::mt19937& random, std::size_t size) {
  Bytes data(size);
  int drift = 0;
  for (std::size_t i = 0; i < size; ++i) {
    drift = std::clamp(drift + int(random() % 3) - 1, -8, 8);
    const int spread = int(random() % 5) + int(random() % 5) - 4;
    data[i] = std::uint8_t(drift + spread);
  }
  return data;
}

Bytes deflated(const Bytes& data, int level, int strategy) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
  Bytes out(deflateBound(&z, uLong(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// zlib's bytes, or nothing where it refuses the stream.
std::optional<Bytes> zlibInflated(const Bytes& stream) {
  z_stream z{};
  inflateInit(&z);
  Bytes out;
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = uInt(stream.size());
  int status = Z_OK;
  while (status == Z_OK) {
    std::uint8_t piece[65536];
    z.next_out = piece;
    z.avail_out = sizeof piece;
    status = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), piece, piece + (sizeof piece - z.avail_out));
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

// Ours: the stream in pieces of up to `largestPiece` bytes, taken out of a
// buffer of kWindow and up to `room` bytes beside it.
std::optional<Bytes> ourInflated(const Bytes& stream, std::mt19937& random, std::size_t largestPiece,
                                 std::size_t room) {
  std::size_t at = 0;
  ZlibInflater inflater([&]() -> std::span<const std::uint8_t> {
    const std::size_t n = std::min<std::size_t>(1 + random() % largestPiece, stream.size() - at);
    at += n;
    return {stream.data() + at - n, n};
  });
  const std::size_t capacity = ZlibInflater::kWindow + 1 + random() % room;
  Bytes buffer(capacity + ZlibInflater::kSlack), out;
  std::size_t filled = 0;
  for (;;) {
    const std::size_t before = filled;
    const auto status = inflater.inflate(buffer.data(), filled, capacity);
    if (filled > capacity) {
      ADD_FAILURE() << "inflated past the room it was given";
      return std::nullopt;
    }
    if (status == ZlibInflater::Status::Error) return std::nullopt;
    out.insert(out.end(), buffer.begin() + std::ptrdiff_t(before), buffer.begin() + std::ptrdiff_t(filled));
    if (status == ZlibInflater::Status::Done) return out;
    const std::size_t keep = std::min(filled, ZlibInflater::kWindow);
    std::copy(buffer.begin() + std::ptrdiff_t(filled - keep), buffer.begin() + std::ptrdiff_t(filled), buffer.begin());
    filled = keep;
  }
}

TEST(ZlibInflaterTest, RandomStreamsInPiecesGiveZlibsBytes) {
  std::mt19937 random(20261231);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int i = 0; i < 40; ++i) {
    const Bytes data = randomData(random, i % 8 == 0 ? 200000 + random() % 100000 : random() % 20000);
    const int level = int(random() % 10), strategy = strategies[random() % 5];
    SCOPED_TRACE(::testing::Message() << "stream " << i << ": " << data.size() << " bytes, level " << level
                                      << ", strategy " << strategy);
    const Bytes stream = deflated(data, level, strategy);
    const std::size_t piece = i % 3 == 0 ? 3 : 20000;
    const auto ours = ourInflated(stream, random, piece, i % 2 ? 300 : 100000);
    ASSERT_TRUE(ours.has_value());
    EXPECT_TRUE(*ours == data);
  }
}

// Pairs of literals in a table entry, taken out of buffers whose room ends
// between the two, and in streams cut or damaged among them.
TEST(ZlibInflaterTest, StreamsOfNarrowBytesGiveZlibsBytesAndVerdict) {
  std::mt19937 random(4101);
  for (int i = 0; i < 60; ++i) {
    const Bytes data = narrowData(random, 34000 + random() % 8000);
    Bytes stream = deflated(data, 1 + int(random() % 9), i % 2 ? Z_FILTERED : Z_HUFFMAN_ONLY);
    if (i % 3 == 1) {
      stream[2 + random() % (stream.size() - 2)] ^= std::uint8_t(1u << (random() % 8));
    } else if (i % 3 == 2) {
      stream.resize(2 + random() % (stream.size() - 2));
    }
    SCOPED_TRACE(::testing::Message() << "stream " << i);
    const auto theirs = zlibInflated(stream);
    const auto ours = ourInflated(stream, random, i % 4 == 0 ? 3 : 5000, i % 2 ? 7 : 3000);
    ASSERT_EQ(ours.has_value(), theirs.has_value());
    if (ours) {
      EXPECT_TRUE(*ours == *theirs);
    }
    if (i % 3 == 0) {
      EXPECT_TRUE(ours && *ours == data);
    }
  }
}

TEST(ZlibInflaterTest, DamagedStreamsGetZlibsVerdict) {
  std::mt19937 random(77);
  int refused = 0;
  for (int i = 0; i < 300; ++i) {
    const Bytes data = randomData(random, 1 + random() % 5000);
    Bytes stream = deflated(data, int(random() % 10), i % 4 == 0 ? Z_FIXED : Z_DEFAULT_STRATEGY);
    switch (i % 3) {
      // A bit flipped past the header, or the stream cut, or bytes added.
      case 0: stream[2 + random() % (stream.size() - 2)] ^= std::uint8_t(1u << (random() % 8)); break;
      case 1: stream.resize(2 + random() % (stream.size() - 2)); break;
      default: stream.insert(stream.end(), {0x12, 0x34}); break;
    }
    SCOPED_TRACE(::testing::Message() << "stream " << i);
    const auto theirs = zlibInflated(stream);
    const auto ours = ourInflated(stream, random, 1 + random() % 64, 5000);
    ASSERT_EQ(ours.has_value(), theirs.has_value());
    if (ours) {
      EXPECT_TRUE(*ours == *theirs);
    }
    refused += ours ? 0 : 1;
  }
  EXPECT_GT(refused, 150);
}

}  // namespace
}  // namespace qor::gfx
