/*
 * Runs qpdf's writer into a memory buffer and copies the result out.
 */
#include "engine/gfx/pdf/qpdf_output.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

namespace qor::gfx {

std::vector<std::uint8_t> writeToMemory(QPDF& pdf, const std::function<void(QPDFWriter&)>& options) {
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  if (options) options(writer);
  // Set after the caller's options have run, so that they cannot leave the ID to change from one
  // write to the next.
  writer.setDeterministicID(true);
  writer.write();
  const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
  const auto* data = written->getBuffer();
  return std::vector<std::uint8_t>(data, data + written->getSize());
}

}  // namespace qor::gfx
