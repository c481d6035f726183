#include "engine/gfx/pdf/given_picture_bytes.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/gfx/pdf/compact_writer.h"
#include "engine/gfx/pdf/dictionary.h"
#include "engine/gfx/pdf/object_edits.h"
#include "engine/gfx/pdf/original_objects.h"
#include "engine/gfx/pdf/streams.h"

namespace qor::gfx {

namespace {

std::string_view textOf(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The own bytes of the picture whose data is `data`, or nothing.
const GivenPictureBytes* givenAs(std::string_view data, std::span<const GivenPictureBytes> pictures) {
  const auto found = std::find_if(pictures.begin(), pictures.end(),
                                  [&](const GivenPictureBytes& p) { return textOf(p.given) == data; });
  return found == pictures.end() ? nullptr : &*found;
}

}  // namespace

std::expected<bool, std::string> restoreGivenPictureBytes(std::vector<std::uint8_t>& bytes,
                                                          std::span<const GivenPictureBytes> pictures) {
  if (pictures.empty()) return false;
  const auto original = OriginalObjects::read(textOf(bytes));
  if (!original) return std::unexpected("the document's cross-reference table does not read");
  PdfObjectEdits edits(*original);
  bool changed = false;
  for (const PdfObjectId& object : original->objects()) {
    if (original->entry(object, "/Subtype") != "/Image" || original->entry(object, "/Filter") != "/DCTDecode") {
      continue;
    }
    const auto stream = pdfStream(edits, object);
    const GivenPictureBytes* picture = stream ? givenAs(stream->data, pictures) : nullptr;
    if (picture == nullptr) continue;
    const std::string_view dictText = stream->text.substr(stream->dict.begin, stream->dict.end - stream->dict.begin);
    const auto read = readPdfDictionary(dictText);
    if (!read) return std::unexpected("a picture's dictionary does not read");
    const std::string dict = withPdfEntry(dictText, *read, "/Length", std::to_string(picture->own.size()));
    std::string body = "\n";
    body.reserve(dict.size() + picture->own.size() + 32);
    body.append(dict).append("\nstream\n").append(textOf(picture->own)).append("\nendstream\nendobj\n");
    edits.replace(object, std::move(body));
    changed = true;
  }
  if (!changed) return false;
  auto written = writeCompactPdf(edits);
  if (!written) return std::unexpected("the document with its pictures' own bytes could not be written");
  bytes = std::move(*written);
  return true;
}

}  // namespace qor::gfx
