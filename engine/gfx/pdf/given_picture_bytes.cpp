#include "engine/gfx/pdf/given_picture_bytes.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/gfx/codec/zlib_stream.h"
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

constexpr std::string_view kStreamEnd = "endstream";

// Upper-case hexadecimal digits of `bytes` and the end of data (">").
std::string hexadecimal(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2 + 1);
  for (const char c : bytes) out.append({kDigits[std::uint8_t(c) >> 4], kDigits[std::uint8_t(c) & 15]});
  out.push_back('>');
  return out;
}

// The data a picture of `own` bytes is written with, and its filters: the
// bytes as they are; where they hold "endstream" (which Ghostscript 10's
// reader stops a picture's data at, whatever its length says), deflated
// before the DCT filter, or where the deflated bytes hold it too, written
// as hexadecimal digits. A reader's DCT filter reads the file's own bytes
// either way.
std::pair<std::string, std::string_view> pictureData(std::string_view own) {
  if (own.find(kStreamEnd) == std::string_view::npos) return {std::string(own), "/DCTDecode"};
  const ZlibStream deflated = zlibStream(6, std::span(reinterpret_cast<const std::uint8_t*>(own.data()), own.size()));
  const std::string_view packed(reinterpret_cast<const char*>(deflated.bytes.get()), deflated.size);
  if (deflated.size > 0 && packed.find(kStreamEnd) == std::string_view::npos) {
    return {std::string(packed), "[/FlateDecode/DCTDecode]"};
  }
  return {hexadecimal(own), "[/ASCIIHexDecode/DCTDecode]"};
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
    const auto [data, filters] = pictureData(textOf(picture->own));
    std::string dict = withPdfEntry(dictText, *read, "/Length", std::to_string(data.size()));
    const auto lengthSet = readPdfDictionary(dict);
    if (!lengthSet) return std::unexpected("a picture's dictionary does not read");
    dict = withPdfEntry(dict, *lengthSet, "/Filter", filters);
    std::string body = "\n";
    body.reserve(dict.size() + data.size() + 32);
    body.append(dict).append("\nstream\n").append(data).append("\nendstream\nendobj\n");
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
