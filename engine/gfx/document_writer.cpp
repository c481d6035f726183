/*
 * Writes PDF or SVG documents into memory through a cairo stream surface. The surface is created
 * by the first beginPage(), each page is drawn through a canvas on it, and cairo hands the output
 * to Impl::write, which appends it to a byte vector. Pages are strictly sequential: beginPage(),
 * drawing, endPage(), and finally close(), which completes the stream and gives the bytes away.
 * Title and creator must be set before the first page.
 */
#include "engine/gfx/document_writer.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>

#include "engine/gfx/cairo_canvas.h"

namespace qor::gfx {

struct DocumentWriter::Impl {
  Kind kind = Kind::PDF;
  cairo_surface_t* surface = nullptr;
  std::unique_ptr<CairoCanvas> page;
  std::vector<std::uint8_t> bytes;
  bool oom = false;
  int pages = 0;
  bool closed = false;
  std::string title;
  std::string creator;

  // The canvas draws on the surface, so it goes first. Destroying an unfinished surface can still
  // call write(), which is why this happens here, while bytes is alive.
  ~Impl() {
    page.reset();
    if (surface) cairo_surface_destroy(surface);
  }

  // Called from cairo's C code, which an exception must not cross; a failed allocation becomes a
  // status, and oom lets close() name the cause.
  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<Impl*>(closure);
    try {
      self->bytes.insert(self->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
      self->oom = true;
      return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
  }
};

std::unique_ptr<DocumentWriter> DocumentWriter::make(Kind kind) {
  std::unique_ptr<DocumentWriter> w(new DocumentWriter());
  w->impl_ = std::make_unique<Impl>();
  w->impl_->kind = kind;
  return w;
}

DocumentWriter::~DocumentWriter() = default;

// Returns null while another page is open, after close(), or for a size that is not finite or
// outside (0, 1e6]. The canvas stays owned by the writer and dies with endPage() or close().
Canvas* DocumentWriter::beginPage(float width, float height) {
  Impl& d = *impl_;
  if (d.closed || d.page || !std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0 ||
      width > 1e6f || height > 1e6f) {
    return nullptr;
  }
  if (d.kind == Kind::SVG && d.pages > 0) return nullptr;
  if (!d.surface) {
    d.surface = d.kind == Kind::PDF ? cairo_pdf_surface_create_for_stream(Impl::write, &d, width, height)
                                    : cairo_svg_surface_create_for_stream(Impl::write, &d, width, height);
    if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    if (d.kind == Kind::PDF) {
      if (!d.title.empty()) cairo_pdf_surface_set_metadata(d.surface, CAIRO_PDF_METADATA_TITLE, d.title.c_str());
      if (!d.creator.empty()) cairo_pdf_surface_set_metadata(d.surface, CAIRO_PDF_METADATA_CREATOR, d.creator.c_str());
    }
  } else if (d.kind == Kind::PDF) {
    // Cairo wants the new size set before anything is drawn on the page.
    cairo_pdf_surface_set_size(d.surface, width, height);
  }
  // Rounding up keeps a fractional edge on the canvas: a width of 595.3 gives 596, while the
  // surface keeps 595.3.
  d.page = CairoCanvas::makeForSurface(d.surface, int(std::ceil(width)), int(std::ceil(height)));
  if (!d.page) return nullptr;
  ++d.pages;
  return d.page.get();
}

void DocumentWriter::setInfo(std::string title, std::string creator) {
  impl_->title = std::move(title);
  impl_->creator = std::move(creator);
}

void DocumentWriter::endPage() {
  Impl& d = *impl_;
  if (!d.page) return;
  d.page.reset();
  cairo_surface_show_page(d.surface);
}

// Works once: closed is set before the later checks, so a failed close cannot be repeated. A page
// still open is ended first.
std::expected<std::vector<std::uint8_t>, std::string> DocumentWriter::close() {
  Impl& d = *impl_;
  if (d.closed) return std::unexpected("The document is already closed.");
  endPage();
  d.closed = true;
  if (!d.surface) return std::unexpected("The document has no pages.");
  // Finishing sends the remaining output through write(), so bytes, oom and the status are final
  // only after this call.
  cairo_surface_finish(d.surface);
  const cairo_status_t status = cairo_surface_status(d.surface);
  if (d.oom) return std::unexpected("Out of memory while writing the document.");
  if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(std::string("Could not write the document: ") + cairo_status_to_string(status));
  return std::move(d.bytes);
}

}  // namespace qor::gfx
