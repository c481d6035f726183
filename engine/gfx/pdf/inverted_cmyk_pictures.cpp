/*
 * A search of the file's raw bytes spares documents without such pictures the walk over their
 * objects; otherwise the edits are gathered over all objects and written out once.
 */
#include "engine/gfx/pdf/inverted_cmyk_pictures.h"

#include <string_view>
#include <utility>

#include "engine/gfx/pdf/compact_writer.h"
#include "engine/gfx/pdf/object_edits.h"
#include "engine/gfx/pdf/original_objects.h"

namespace qor::gfx {

std::expected<bool, std::string> invertCmykJpegPictures(std::vector<std::uint8_t>& bytes) {
  const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto original = OriginalObjects::read(file);
  if (!original) return std::unexpected("the document's cross-reference table does not read");
  if (!original->mayHoldEntry("/Filter", "/DCTDecode") || !original->mayHoldEntry("/ColorSpace", "/DeviceCMYK")) {
    return false;
  }
  PdfObjectEdits edits(*original);
  bool changed = false;
  for (const PdfObjectId& object : original->objects()) {
    // entry() gives a single token, so a filter or colour space written as an array comes back as
    // "[" and its picture is passed over.
    if (original->entry(object, "/Subtype") != "/Image" || original->entry(object, "/Filter") != "/DCTDecode" ||
        original->entry(object, "/ColorSpace") != "/DeviceCMYK" || original->entry(object, "/Decode")) {
      continue;
    }
    if (!edits.setEntry(PdfDictionaryAt{object, {}}, "/Decode", "[1 0 1 0 1 0 1 0]")) {
      return std::unexpected("a picture's dictionary does not read");
    }
    changed = true;
  }
  if (!changed) return false;
  auto written = writeCompactPdf(edits);
  if (!written) return std::unexpected("the document with its CMYK pictures' decode arrays could not be written");
  // The original and the edits look into the storage of bytes, so it is replaced only after the
  // writing; a return before this leaves it unchanged.
  bytes = std::move(*written);
  return true;
}

}  // namespace qor::gfx
