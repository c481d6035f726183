// A document that qpdf holds, written to memory as the engine writes its
// PDFs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class QPDF;
class QPDFWriter;

namespace qor::gfx {

// The document's bytes, with an ID taken from its content, so that equal
// documents are equal bytes; `options` sets the writer's other options.
// Throws what qpdf throws.
std::vector<std::uint8_t> writeToMemory(QPDF& pdf, const std::function<void(QPDFWriter&)>& options = {});

}  // namespace qor::gfx
