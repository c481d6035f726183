/*
 * Reads a stream out of an object's body, decodes its data and builds a body with new data.
 * pdfStream finds the dictionary and data as views that own no bytes, so what they were read from
 * must outlive the PdfStream. PdfStreamDecoder takes that result and keeps one decompressor for
 * all its calls, while pdfStreamBody reuses only its dictionary text.
 */
#include "engine/gfx/pdf/streams.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>

#include "engine/gfx/pdf/content_scan.h"
#include "engine/gfx/pdf/object_edits.h"
#include "engine/gfx/pdf/syntax.h"

namespace qor::gfx {

namespace {

// The length a stream's dictionary gives, directly or in an object of its
// own.
std::optional<std::size_t> lengthOf(const PdfObjectEdits& edits, const PdfDictionaryText& dict) {
  const auto value = dict.value("/Length");
  if (!value) return std::nullopt;
  std::string_view number = *value;
  if (const auto object = pdfReference(*value)) {
    const auto body = edits.body(*object);
    if (!body) return std::nullopt;
    // The referenced object's body goes on past the number, so only its first token is taken.
    ContentScanner scanner(*body);
    const auto token = scanner.next();
    if (!token) return std::nullopt;
    number = scanner.text(*token);
  }
  const auto length = pdfWholeNumber(number);
  if (!length) return std::nullopt;
  return std::size_t(*length);
}

// Whether a /Filter value names Flate alone: the name, or an array of it.
bool flateAlone(std::string_view filter) {
  ContentScanner scanner(filter);
  // "[ /FlateDecode ]" counts one name and passes; an empty array counts none, and Flate named
  // twice stops at the second.
  int names = 0;
  while (const auto token = scanner.next()) {
    const std::string_view text = scanner.text(*token);
    if (text == "[" || text == "]") continue;
    if (text != "/FlateDecode" || ++names > 1) return false;
  }
  return names == 1;
}

}  // namespace

std::optional<PdfStream> pdfStream(const PdfObjectEdits& edits, const PdfObjectId& object) {
  const auto body = edits.body(object);
  if (!body) return std::nullopt;
  auto dict = readPdfDictionary(*body);
  if (!dict) return std::nullopt;
  ContentScanner scanner(body->substr(dict->end));
  const auto keyword = scanner.next();
  if (!keyword || scanner.text(*keyword) != "stream") return std::nullopt;
  std::size_t at = dict->end + keyword->end;
  // Skips one line end at most (CR, LF or both), since a further such byte already belongs to the
  // data.
  if (at < body->size() && (*body)[at] == '\r') ++at;
  if (at < body->size() && (*body)[at] == '\n') ++at;
  const auto length = lengthOf(edits, *dict);
  // `at` never passes the body's end, so the subtraction cannot wrap.
  if (!length || *length > body->size() - at) return std::nullopt;
  return PdfStream{*body, std::move(*dict), body->substr(at, *length)};
}

PdfStreamDecoder::PdfStreamDecoder() : decompressor_(libdeflate_alloc_decompressor()) {
  if (decompressor_ == nullptr) throw std::bad_alloc();
}

PdfStreamDecoder::~PdfStreamDecoder() { libdeflate_free_decompressor(decompressor_); }

std::optional<std::string> PdfStreamDecoder::decoded(const PdfStream& stream) {
  const auto filter = stream.dict.value("/Filter");
  const auto parameters = stream.dict.value("/DecodeParms");
  if (parameters && *parameters != "null") return std::nullopt;
  // No data is none whatever the filter (qpdf writes an empty stream so).
  if (!filter || *filter == "null" || stream.data.empty()) return std::string(stream.data);
  if (!flateAlone(*filter)) return std::nullopt;
  std::string inflated(std::max<std::size_t>(4096, stream.data.size() * 4), '\0');
  // The inflated size is not known beforehand, so the buffer grows fourfold until the data fits.
  // From 4096 bytes, nine steps reach exactly 1 GiB, which is still tried.
  while (inflated.size() <= (std::size_t(1) << 30)) {
    std::size_t size = 0;
    // With `size` to report into, libdeflate accepts output shorter than the buffer.
    const libdeflate_result result = libdeflate_zlib_decompress(decompressor_, stream.data.data(), stream.data.size(),
                                                                inflated.data(), inflated.size(), &size);
    if (result == LIBDEFLATE_SUCCESS) {
      inflated.resize(size);
      return inflated;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE) return std::nullopt;
    inflated.resize(inflated.size() * 4);
  }
  return std::nullopt;
}

// `data` is written as given: `flate` only sets the /Filter entry, so the caller passes bytes
// already compressed.
std::string pdfStreamBody(const PdfStream& stream, std::string_view data, bool flate) {
  const std::string_view dictText = stream.text.substr(stream.dict.begin, stream.dict.end - stream.dict.begin);
  const auto set = [](std::string text, std::string_view key, std::optional<std::string_view> value) {
    // Read anew for each key, as the edit before it may have moved the offsets.
    const auto dict = readPdfDictionary(text);
    return dict ? withPdfEntry(text, *dict, key, value) : text;
  };
  std::string dict = set(std::string(dictText), "/Length", std::to_string(data.size()));
  dict = set(std::move(dict), "/Filter", flate ? std::optional<std::string_view>("/FlateDecode") : std::nullopt);
  dict = set(std::move(dict), "/DecodeParms", std::nullopt);
  std::string body = "\n";
  body.reserve(dict.size() + data.size() + 32);
  // The fixed text takes 27 bytes with the leading newline, within the 32 reserved. /Length leaves
  // out the newline before endstream.
  body.append(dict).append("\nstream\n").append(data).append("\nendstream\nendobj\n");
  return body;
}

}  // namespace qor::gfx
