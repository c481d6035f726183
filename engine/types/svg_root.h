// Whether bytes are an SVG document: its root element, found past white
// space, a byte order mark and the prolog (comments, processing
// instructions, a document type declaration) within the first 64 KiB, is
// svg (also with a namespace prefix).
#pragma once

#include <string_view>

namespace qor::utils {

bool hasSvgRootElement(std::string_view bytes);

}  // namespace qor::utils
