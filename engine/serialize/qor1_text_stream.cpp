/*
 * Encodes written bytes to Base64 in groups of three behind a "QOR1" prefix. Short writes collect
 * in the put area and go out when it fills; long ones are encoded straight from the caller's
 * memory. Both paths end in append(), which writes to a string or to a kept block, whichever the
 * constructor chose. The stream has to be closed with the finishing call that matches its
 * constructor, since the other one returns the unused target.
 */
#include "engine/serialize/qor1_text_stream.h"

#include <algorithm>
#include <utility>

#include "engine/serialize/text_envelope.h"
#include "engine/utils/huge_pages.h"

namespace qor::serialize {

namespace {

// The put area: a multiple of three bytes, so that whole groups go out.
constexpr std::size_t kInputBytes = 3 * 16384;

// Each started group of three bytes takes four characters: 3 bytes give 4, and 4 bytes give 8.
std::size_t encodedLength(std::size_t length) { return (length + 2) / 3 * 4; }

}  // namespace

QOR1TextStream::QOR1TextStream(std::size_t expectedSize) : input_(kInputBytes) {
  const std::size_t room = 4 + encodedLength(expectedSize);
  envelope_.reserve(room);
  utils::adviseHugePages(envelope_.data(), room);
  envelope_ = "QOR1";
  setp(input_.data(), input_.data() + input_.size());
}

QOR1TextStream::QOR1TextStream(types::KeptText into)
    : input_(kInputBytes), kept_(std::move(into)), intoKept_(true) {
  std::copy_n("QOR1", 4, kept_.room(4));
  kept_.resize(4);
  setp(input_.data(), input_.data() + input_.size());
}

// Padding inside the envelope would break the Base64 text, so callers pass whole groups until the
// final flush.
void QOR1TextStream::append(const char* data, std::size_t length) {
  if (length == 0) return;
  if (intoKept_) {
    const std::size_t at = kept_.size();
    const std::size_t grown = at + encodedLength(length);
    encodeBase64Into(reinterpret_cast<const std::uint8_t*>(data), length, kept_.room(grown) + at);
    kept_.resize(grown);
    return;
  }
  const std::size_t at = envelope_.size();
  const std::size_t grown = at + encodedLength(length);
  // Capacity at least doubles, so text longer than the guess does not move the envelope for every
  // piece.
  if (grown > envelope_.capacity()) envelope_.reserve(std::max(grown, envelope_.capacity() * 2));
  envelope_.resize_and_overwrite(grown, [&](char* to, std::size_t size) {
    encodeBase64Into(reinterpret_cast<const std::uint8_t*>(data), length, to + at);
    return size;
  });
}

void QOR1TextStream::drain() {
  const std::size_t used = std::size_t(pptr() - pbase());
  const std::size_t whole = used / 3 * 3;
  append(input_.data(), whole);
  // With 8 bytes held, 6 go out as 8 characters and 2 move to the front. setp() puts the write
  // position back at the start, so pbump() has to step over those 2 again.
  std::copy(input_.data() + whole, input_.data() + used, input_.data());
  setp(input_.data(), input_.data() + input_.size());
  pbump(int(used - whole));
}

std::streamsize QOR1TextStream::xsputn(const char* data, std::streamsize size) {
  std::size_t left = std::size_t(size);
  if (left >= input_.size()) {
    // A long piece: the group the put area holds a part of is completed
    // and goes out with the others held, then the piece's whole groups go
    // out from where they are, without a copy.
    const std::size_t completing = std::min(left, (3 - std::size_t(pptr() - pbase()) % 3) % 3);
    std::copy(data, data + completing, pptr());
    pbump(int(completing));
    data += completing;
    left -= completing;
    drain();
    const std::size_t whole = left / 3 * 3;
    append(data, whole);
    data += whole;
    left -= whole;
  }
  // After a long piece at most two bytes are left for this loop.
  while (left > 0) {
    if (pptr() == epptr()) drain();
    const std::size_t room = std::size_t(epptr() - pptr());
    const std::size_t count = std::min(room, left);
    std::copy(data, data + count, pptr());
    pbump(int(count));
    data += count;
    left -= count;
  }
  return size;
}

QOR1TextStream::int_type QOR1TextStream::overflow(int_type c) {
  drain();
  // drain() leaves at most two bytes behind, so there is room for the character.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

void QOR1TextStream::flush() {
  drain();
  // The rest (under three bytes) goes out padded.
  append(pbase(), std::size_t(pptr() - pbase()));
  setp(nullptr, nullptr);
}

std::string QOR1TextStream::finish() {
  flush();
  return std::move(envelope_);
}

types::KeptText QOR1TextStream::finishKept() {
  flush();
  return std::move(kept_);
}

}  // namespace qor::serialize
