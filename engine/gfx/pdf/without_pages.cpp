/*
 * Builds an empty document in memory with qpdf, attaches its information dictionary and serializes
 * it, turning exceptions into error messages.
 */
#include "engine/gfx/pdf/without_pages.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <new>

#include "engine/gfx/pdf/qpdf_output.h"

namespace qor::gfx {

std::expected<std::vector<std::uint8_t>, std::string> writePdfWithoutPages(const std::string& title,
                                                                           const std::string& creator) {
  try {
    QPDF pdf;
    pdf.emptyPDF();
    // /Info has to be an indirect object in a PDF trailer, hence not a plain dictionary.
    QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    if (!title.empty()) info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
    if (!creator.empty()) info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(creator));
    // The writer outputs what it can reach from the trailer, so the dictionary must be linked here
    // before writing.
    pdf.getTrailer().replaceKey("/Info", info);
    // The version of the documents with pages.
    return writeToMemory(pdf, [](QPDFWriter& writer) { writer.setMinimumPDFVersion("1.5"); });
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it.
    return std::unexpected("out of memory while writing the document");
  } catch (const std::exception& error) {
    return std::unexpected(std::string("qpdf: ") + error.what());
  }
}

}  // namespace qor::gfx
