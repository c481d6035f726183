// The MIME type of a resource, recognised from its leading bytes.
#pragma once

#include "engine/types/data.h"
#include "engine/types/mime_type.h"

namespace qor::utils {

// PNG, JPEG, GIF, WebP, BMP, SVG (a text whose root element is svg, after
// white space, a byte order mark, comments, processing instructions and a
// document type declaration, found within its first 64 KiB), PDF, ZIP,
// WAV, MP3 (ID3 tag), MP4 (ISO base media, audio when its major brand is
// "M4A "), WebM (an EBML header whose first 64 bytes hold "webm") and
// Matroska (any other EBML header); MimeType::Unknown for anything else.
types::MimeType detectMimeType(const types::Data& data);

}  // namespace qor::utils
