// Vector documents: PDF with any number of pages, SVG with one, drawn
// through canvases on Cairo's document surfaces.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/core/gfx_fwd.h"

namespace qor::gfx {

class CairoCanvas;

class DocumentWriter {
 public:
  enum class Kind : std::uint8_t { PDF, SVG };

  static std::unique_ptr<DocumentWriter> make(Kind kind);
  ~DocumentWriter();

  // Starts a page of `width` x `height` points (1/72 inch; pixels for SVG)
  // and returns its canvas, valid until `endPage`. Nothing for sizes that are not positive
  // and finite, while a page is open, after `close`, or for a second SVG
  // page.
  Canvas* beginPage(float width, float height);
  // Why the last `beginPage` that gave nothing refused ("a page is open",
  // Cairo's status, ...).
  const std::string& failure() const;
  // The PDF's title and creator, written into its document information;
  // set before the first page. SVG documents carry no information.
  void setInfo(std::string title, std::string creator);
  void endPage();
  // Ends an open page and returns the document's bytes, which depend only
  // on what the document shows (no dates; SVG ids numbered per document).
  // A PDF that began no page is a document without pages; an SVG fails.
  // A PDF's pages print their ink colours (Canvas::documentColors) in
  // their inks; an SVG's show them as RGB. A failure says why (out of
  // memory, Cairo's status, qpdf's message).
  std::expected<std::vector<std::uint8_t>, std::string> close();
  // The URIs of the fonts whose glyphs the pages ended so far show as
  // outlines because the fonts cannot be embedded, each once.
  const std::vector<std::string>& unembeddedFonts() const;

 private:
  DocumentWriter() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor::gfx
