// The MIME type of a resource from its bytes and its URI: signatures of the
// leading bytes first, then the extension of the URI's path, then whether
// the still-image decoder recognises the bytes, then whether they are one
// JSON text. A pure function; callable from any thread.
#pragma once

#include "engine/types/data.h"
#include "engine/types/mime_type.h"
#include "engine/types/uri.h"

namespace qor::utils {

// MimeType::Unknown for anything it cannot place; MimeType::None (the
// generic image type) for bytes that only the still-image decoder knows.
types::MimeType detectMimeType(const types::URI& uri, const types::Data& data);

}  // namespace qor::utils
