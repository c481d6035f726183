// Cairo writes a four-component JPEG file that a PDF holds as it is as a
// DCT-encoded DeviceCMYK picture without a decode array, as if its inks
// were stored as they print. The files a document holds so store them
// inverted, in Adobe's convention (codec/jpeg_embedding.h): each such
// picture gets the decode array [1 0 1 0 1 0 1 0], which turns them back.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace qor::gfx {

// Sets the decode array of every DCT-encoded DeviceCMYK picture of the PDF
// `bytes` that has none, writing the document anew (compact_writer.h);
// false, with the bytes as they were, where there is none. Fails with a
// message when the document cannot be read or written. Throws
// std::bad_alloc.
std::expected<bool, std::string> invertCmykJpegPictures(std::vector<std::uint8_t>& bytes);

}  // namespace qor::gfx
