// Pictures that Cairo was given in another form than the document is to
// hold: a JPEG file whose header Cairo cannot read goes to it without what
// it stumbles on (codec/jpeg_embedding.h), and the finished PDF then holds
// the file's own bytes in place of that copy.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace qor::gfx {

struct GivenPictureBytes {
  // What Cairo was given, and the bytes the picture is to hold.
  std::span<const std::uint8_t> given;
  std::span<const std::uint8_t> own;
};

// Gives every DCT-encoded picture of the PDF `bytes` whose data is one of
// `pictures`' `given` that picture's own bytes (the same bytes where a
// picture is given as itself), writing the document anew (compact_writer.h,
// every stream's length direct) where one is found; own bytes that hold
// "endstream" are deflated before the picture's DCT filter (or, should
// the deflated bytes hold it as well, written as hexadecimal digits), so
// that no reader stops the picture's data there; false, with the bytes as they
// were, where none is. Fails with a message when the document cannot be
// read or written. Throws std::bad_alloc.
std::expected<bool, std::string> restoreGivenPictureBytes(std::vector<std::uint8_t>& bytes,
                                                          std::span<const GivenPictureBytes> pictures);

}  // namespace qor::gfx
