#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/cairo/document_writer.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/pdf/compact_writer.h"
#include "engine/gfx/pdf/original_objects.h"

namespace qor::gfx {
namespace {

// A document of Cairo's with a few pages of rectangles, some inside
// translucent layers (forms of their own), as the engine writes it.
std::vector<std::uint8_t> cairoDocument(std::uint32_t seed) {
  std::mt19937 random(seed);
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  const int pages = 1 + int(random() % 3);
  for (int p = 0; p < pages; ++p) {
    Canvas* page = doc->beginPage(100, 100);
    for (int d = 0; d < 1 + int(random() % 5); ++d) {
      const bool layer = random() % 2 == 0;
      if (layer) page->saveLayerAlpha(nullptr, 100);
      const float v = float(random() % 1000) / 1000.0f;
      page->drawRect({float(d * 10), 10, float(d * 10 + 8), 90}, Paint(Color4f{v, 1.0f - v, 0.5f, 1.0f}));
      if (layer) page->restore();
    }
    doc->endPage();
  }
  auto bytes = doc->close();
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// What a document shows, whatever its objects are numbered and however its
// file lays them out: the objects reached from its trailer's /Root, each
// numbered by the order the walk reaches it, dictionaries by key, streams
// with their dictionary (no /Length) and their decoded data.
class Canonical {
 public:
  std::string of(QPDF& pdf) {
    std::string out;
    value(pdf.getTrailer().getKey("/Root"), out);
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      QPDFObjectHandle object = pending_[i];
      out += "\nobject " + std::to_string(i) + ": ";
      if (object.isStream()) {
        value(object.getDict(), out, "/Length");
        const std::shared_ptr<Buffer> data = object.getStreamData(qpdf_dl_generalized);
        out += " stream ";
        if (data) out.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      } else {
        direct(object, out, "");
      }
    }
    return out;
  }

 private:
  void value(QPDFObjectHandle object, std::string& out, const std::string& skipped = "") {
    if (!object.isIndirect()) return direct(object, out, skipped);
    const auto [at, added] = numbers_.emplace(object.getObjGen(), pending_.size());
    if (added) pending_.push_back(object);
    out += "@" + std::to_string(at->second) + " ";
  }

  void direct(QPDFObjectHandle object, std::string& out, const std::string& skipped) {
    if (object.isArray()) {
      out += "[ ";
      for (QPDFObjectHandle item : object.aitems()) value(item, out);
      out += "] ";
    } else if (object.isDictionary()) {
      out += "<< ";
      for (const std::string& key : object.getKeys()) {
        QPDFObjectHandle entry = object.getKey(key);
        if (key == skipped || entry.isNull()) continue;
        out += key + " ";
        value(entry, out);
      }
      out += ">> ";
    } else if (object.isReal()) {
      out += std::to_string(object.getNumericValue()) + " ";
    } else {
      out += object.unparse() + " ";
    }
  }

  std::map<QPDFObjGen, std::size_t> numbers_;
  std::vector<QPDFObjectHandle> pending_;
};

std::string canonicalOf(const std::vector<std::uint8_t>& bytes) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("written", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string out = Canonical().of(pdf);
  // A file qpdf had to repair (a wrong offset or length) says so.
  if (pdf.anyWarnings()) out += "\nread with warnings";
  return out;
}

// The bytes the compact writer makes of `input` with `changed` taken as
// the objects a rewrite changed: all of them, or none.
std::vector<std::uint8_t> compact(const std::vector<std::uint8_t>& input, bool allChanged) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("input", reinterpret_cast<const char*>(input.data()), input.size());
  const OriginalObjects original(pdf, std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
  std::set<QPDFObjGen> changed;
  if (allChanged) {
    for (QPDFObjectHandle& object : pdf.getAllObjects()) changed.insert(object.getObjGen());
  }
  return writeCompactPdf(pdf, original, changed);
}

// The same document written by qpdf's own writer with `options`.
std::vector<std::uint8_t> rewritten(const std::vector<std::uint8_t>& input, bool objectStreams) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("input", reinterpret_cast<const char*>(input.data()), input.size());
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.setObjectStreamMode(objectStreams ? qpdf_o_generate : qpdf_o_disable);
  writer.write();
  const std::shared_ptr<Buffer> data = writer.getBufferSharedPointer();
  return std::vector<std::uint8_t>(data->getBuffer(), data->getBuffer() + data->getSize());
}

// Objects copied from the file's bytes and objects written as qpdf holds
// them give the same document, which is the one read in: from Cairo's
// files, and from files of qpdf's whose objects lie in object streams
// (which have no bytes of their own: they were written as null, and the
// document lost its pages).
TEST(PdfCompactWriterTest, CopiedAndRewrittenObjectsShowTheDocumentReadIn) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    const std::vector<std::uint8_t> cairo = cairoDocument(seed);
    for (const bool objectStreams : {false, true}) {
      const std::vector<std::uint8_t> input = objectStreams ? rewritten(cairo, true) : cairo;
      const std::string expected = canonicalOf(input);
      ASSERT_NE(expected.find("/Type /Page "), std::string::npos) << expected;
      for (const bool allChanged : {false, true}) {
        const std::vector<std::uint8_t> written = compact(input, allChanged);
        EXPECT_EQ(canonicalOf(written), expected)
            << "seed " << seed << (objectStreams ? ", object streams" : "") << (allChanged ? ", all changed" : "");
        // No space a reader does not need: never larger than the input.
        if (!objectStreams) {
          EXPECT_LE(written.size(), input.size()) << "seed " << seed;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qor::gfx
