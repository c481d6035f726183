// A zlib stream inflated as its compressed bytes come, in pieces that a
// source hands over one after another (a PNG's image data, chunk by
// chunk), into a buffer that its reader empties as it goes: it holds the
// last 32 KiB of what came out (what a match may reach back to) and what
// the reader has not taken yet, so the whole stream is never held, in or
// out. Literals and matches are decoded twelve bits of table a step
// (with second-level tables for longer codes; an entry gives two literals
// where both codes fit in its bits) from a 64-bit bit buffer, refilled
// eight bytes at a time where the piece has them. Anything it is
// not sure of (a code or distance that the stream's tables do not allow,
// an incomplete code but a single one of one bit, input that runs out, an
// Adler-32 that does not match) is an error, as it is to zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace qor::gfx {

class ZlibInflater {
 public:
  // The next piece of the stream; empty once there is no more.
  using Source = std::function<std::span<const std::uint8_t>()>;

  enum class Status {
    // The buffer is full: the reader takes from it and calls again.
    Full,
    // The stream ended and its Adler-32 matches what came out.
    Done,
    Error,
  };

  // The bytes the caller leaves before the room for new output once it
  // has taken what it reads: what a match may reach back to.
  static constexpr std::size_t kWindow = std::size_t(1) << 15;
  // Bytes beyond `capacity` that inflate() may write over (and that the
  // buffer must have).
  static constexpr std::size_t kSlack = 16;

  explicit ZlibInflater(Source source);
  // The inflater as `other` stands, taking the pieces after the one it is
  // in from `source` (which must hand over what other's would): the same
  // stream read on twice from one point. Its buffer must hold what other's
  // holds before the room for new output (the window at least).
  ZlibInflater(const ZlibInflater& other, Source source);
  ~ZlibInflater();
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  // Inflates into buffer[at, capacity): buffer[0, at) is the end of what
  // came out before (all of it, or at least kWindow bytes). `at` is moved
  // past what comes out.
  Status inflate(std::uint8_t* buffer, std::size_t& at, std::size_t capacity);

 private:
  struct Tables;
  enum class Stage { Header, Block, Stored, Codes, Trailer, Done, Failed };

  // Bits in the buffer: at least `bits` of them (up to 56), zero bytes
  // added past the end of the stream (and counted).
  bool refill(unsigned bits);
  // Moves on to the next piece that has bytes; false at the end.
  bool nextPiece();
  std::uint32_t take(unsigned bits);
  bool readHeader();
  bool readBlockStart();
  bool readDynamicTables();
  bool readTrailer();
  Status inflateCodes(std::uint8_t* start, std::uint8_t*& out, std::uint8_t* end);
  Status stepCodes(std::uint8_t* start, std::uint8_t*& out, std::uint8_t* end);
  Status copyStored(std::uint8_t*& out, std::uint8_t* end);
  void copyPending(std::uint8_t*& out, std::uint8_t* end);

  Source source_;
  const std::uint8_t* in_ = nullptr;
  const std::uint8_t* inEnd_ = nullptr;
  std::uint64_t bits_ = 0;
  unsigned bitCount_ = 0;
  bool ended_ = false;
  // Zero bytes taken past the stream's last piece.
  unsigned padding_ = 0;
  Stage stage_ = Stage::Header;
  bool finalBlock_ = false;
  std::uint32_t storedLeft_ = 0;
  // A match that did not fit the room left.
  std::uint32_t pendingLength_ = 0;
  std::uint32_t pendingDistance_ = 0;
  std::uint32_t adler_ = 1;
  std::unique_ptr<Tables> tables_;
};

}  // namespace qor::gfx
