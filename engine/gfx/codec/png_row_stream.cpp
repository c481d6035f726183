#include "engine/gfx/codec/png_row_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/gfx/codec/decode_budget.h"
#include "engine/gfx/codec/png_filters.h"

namespace qor::gfx {

namespace {

// The inflater's window and room for new output beside it (256 KiB, or
// two rows where they are longer), or where that is less the whole stream
// and a byte, which shows a stream that goes on past the rows.
std::uint64_t bufferBytes(std::uint64_t stride, std::uint64_t inflated) {
  const std::uint64_t batch = std::max<std::uint64_t>(std::uint64_t(256) << 10, saturatedBytes(stride, 2));
  const std::uint64_t whole = saturatedSum(inflated, 1);
  return std::min(saturatedSum(ZlibInflater::kWindow, batch), whole);
}

std::uint8_t* allocate(std::size_t bytes) { return new (std::nothrow) std::uint8_t[bytes]; }

constexpr std::size_t kLeastRoom = std::size_t(16) << 10;

}  // namespace

std::uint64_t PngRowStream::bytesFor(std::uint64_t longestRow, std::uint64_t inflated) {
  const std::uint64_t buffer = saturatedSum(bufferBytes(saturatedSum(longestRow, 1), inflated), ZlibInflater::kSlack);
  return saturatedSum(buffer, saturatedBytes(longestRow, 2));
}

PngRowStream::PngRowStream(std::span<const std::uint8_t> file, const PngImageData& data, std::size_t longestRow,
                           std::uint64_t inflated)
    : pieces_(std::make_unique<PngImageDataPieces>(file, data)),
      inflater_(std::make_unique<ZlibInflater>([pieces = pieces_.get()] { return pieces->next(); })),
      capacity_(std::size_t(bufferBytes(std::uint64_t(longestRow) + 1, inflated))),
      buffer_(allocate(capacity_ + ZlibInflater::kSlack)),
      rows_(allocate(2 * longestRow)),
      longestRow_(longestRow) {
  if (!rows_) buffer_.reset();
}

PngRowStream::PngRowStream(const PngRowStream& other)
    : pieces_(std::make_unique<PngImageDataPieces>(*other.pieces_)),
      inflater_(std::make_unique<ZlibInflater>(*other.inflater_, [pieces = pieces_.get()] { return pieces->next(); })),
      capacity_(other.capacity_),
      buffer_(allocate(capacity_ + ZlibInflater::kSlack)),
      rows_(allocate(2 * other.longestRow_)),
      longestRow_(other.longestRow_),
      failed_(other.failed_) {
  if (!rows_ || !buffer_) {
    buffer_.reset();
    return;
  }
  // Between two runs every byte that came out is taken: the window is all
  // the copy needs of it.
  const std::size_t window = std::min(other.at_, ZlibInflater::kWindow);
  std::memcpy(buffer_.get(), other.buffer_.get() + (other.at_ - window), window);
  at_ = taken_ = window;
}

PngRowStream::~PngRowStream() = default;

void PngRowStream::startRun(std::size_t length, std::uint64_t count, int pixelBytes) {
  length_ = length;
  pixelBytes_ = pixelBytes;
  rowsLeft_ = count;
  runLeft_ = saturatedBytes(count, std::uint64_t(length) + 1);
  std::memset(rows_.get() + longestRow_, 0, length);
  above_ = rows_.get() + longestRow_;
  aboveInBuffer_ = false;
}

bool PngRowStream::fill() {
  if (failed_ || runLeft_ == 0) return false;
  std::uint8_t* buffer = buffer_.get();
  const std::size_t stride = length_ + 1, room = capacity_ - at_;
  // Room for a row at least, and where the run goes on past it, for the
  // inflater's quick steps (each a match's room).
  if (room < stride || (room < kLeastRoom && runLeft_ > room)) {
    // The row above moves out of the buffer, then what a match may reach
    // back to and the part of a row not taken yet move to its start.
    if (aboveInBuffer_) {
      std::memcpy(rows_.get(), above_, length_);
      above_ = rows_.get();
      aboveInBuffer_ = false;
    }
    const std::size_t keep = std::min(at_, std::max(ZlibInflater::kWindow, at_ - taken_));
    std::memmove(buffer, buffer + (at_ - keep), keep);
    taken_ -= at_ - keep;
    at_ = keep;
  }
  const std::size_t before = at_;
  const std::size_t end = std::size_t(std::min<std::uint64_t>(capacity_, at_ + runLeft_));
  const auto status = inflater_->inflate(buffer, at_, end);
  runLeft_ -= at_ - before;
  if (status == ZlibInflater::Status::Error) failed_ = true;
  return at_ > before;
}

const std::uint8_t* PngRowStream::next() {
  if (rowsLeft_ == 0) return nullptr;
  const std::size_t stride = length_ + 1;
  while (at_ - taken_ < stride) {
    if (!fill()) return nullptr;
  }
  std::uint8_t* buffer = buffer_.get();
  const std::uint8_t type = buffer[taken_];
  const std::uint8_t* row = buffer + taken_ + 1;
  if (type != 0) {
    // Into the row of the two that the row above is not in.
    std::uint8_t* own = rows_.get() + (above_ == rows_.get() ? longestRow_ : 0);
    std::memcpy(own, row, length_);
    if (!unfilterPngRow(type, own, above_, length_, pixelBytes_)) {
      failed_ = true;
      return nullptr;
    }
    row = own;
  }
  taken_ += stride;
  --rowsLeft_;
  above_ = row;
  aboveInBuffer_ = type == 0;
  return row;
}

bool PngRowStream::skipRun() {
  while (runLeft_ > 0) {
    taken_ = at_;
    if (!fill()) return false;
  }
  taken_ = at_;
  rowsLeft_ = 0;
  return !failed_;
}

bool PngRowStream::finish() {
  if (failed_ || rowsLeft_ != 0 || at_ != taken_) return false;
  // Room for one byte more, which a stream longer than the rows fills.
  if (capacity_ == at_) {
    const std::size_t keep = std::min(at_, ZlibInflater::kWindow);
    std::memmove(buffer_.get(), buffer_.get() + (at_ - keep), keep);
    at_ = taken_ = keep;
  }
  const std::size_t before = at_;
  if (inflater_->inflate(buffer_.get(), at_, at_ + 1) != ZlibInflater::Status::Done || at_ != before) return false;
  pieces_->checkRest();
  return !pieces_->failed();
}

}  // namespace qor::gfx
