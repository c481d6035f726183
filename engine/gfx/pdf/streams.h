// The streams of a PDF file that a rewrite reads and replaces
// (object_edits.h): a stream's dictionary and data as its object's
// body holds them, its data decoded where Flate alone or no filter encodes
// it, and the body of the stream with new data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/gfx/pdf/dictionary.h"
#include "engine/gfx/pdf/object_id.h"

struct libdeflate_decompressor;

namespace qor::gfx {

class PdfObjectEdits;

struct PdfStream {
  // The dictionary, read from `text` (the object's body).
  std::string_view text;
  PdfDictionaryText dict;
  // The data as the file holds it, as long as its /Length says.
  std::string_view data;
};

// Nothing for an object that is no stream, or whose length is missing or
// runs past its body.
std::optional<PdfStream> pdfStream(const PdfObjectEdits& edits, const PdfObjectId& object);

// Inflates the data of streams: libdeflate, for the small streams of a
// page about twice as fast as zlib.
class PdfStreamDecoder {
 public:
  // Throws std::bad_alloc when the decompressor cannot be had.
  PdfStreamDecoder();
  ~PdfStreamDecoder();
  PdfStreamDecoder(const PdfStreamDecoder&) = delete;
  PdfStreamDecoder& operator=(const PdfStreamDecoder&) = delete;

  // The stream's data decoded: its bytes without a filter (and no bytes
  // whatever the filter), inflated for /FlateDecode without parameters (up
  // to 1 GiB). Nothing for other filters and for data that does not
  // inflate.
  std::optional<std::string> decoded(const PdfStream& stream);

 private:
  ::libdeflate_decompressor* decompressor_;
};

// The body of the stream `stream` with `data` in place of its own,
// compressed by Flate when `flate` (its dictionary's /Length set to the
// data's, /Filter to /FlateDecode or removed, /DecodeParms removed).
std::string pdfStreamBody(const PdfStream& stream, std::string_view data, bool flate);

}  // namespace qor::gfx
