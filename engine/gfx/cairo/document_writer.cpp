#include "engine/gfx/cairo/document_writer.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/gfx/cairo/canvas.h"
#include "engine/gfx/cairo/document_finish.h"
#include "engine/gfx/cairo/document_resources.h"
#include "engine/gfx/pdf/document_colors.h"
#include "engine/gfx/pdf/document_colors_writing.h"
#include "engine/gfx/pdf/given_picture_bytes.h"
#include "engine/gfx/pdf/inverted_cmyk_pictures.h"
#include "engine/gfx/pdf/original_objects.h"
#include "engine/gfx/pdf/page_size.h"
#include "engine/gfx/pdf/resource_names.h"
#include "engine/gfx/pdf/volatile_info.h"
#include "engine/gfx/pdf/without_pages.h"
#include "engine/gfx/cairo/svg_clip_rules.h"
#include "engine/gfx/cairo/svg_id_numbering.h"

namespace qor::gfx {

namespace {

// The passes over a PDF as Cairo wrote it that change bytes in place
// (its objects keep their offsets), found through the file's objects:
// the document information without its volatile entries, the exact sizes
// of the pages drawn larger, and resource dictionaries without repeats.
std::expected<void, std::string> finishInPlace(std::vector<std::uint8_t>& bytes,
                                               std::span<const std::optional<DrawnPageSize>> drawnSizes) {
  const auto objects = OriginalObjects::read({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!objects) return std::unexpected("the document's cross-reference table does not read");
  blankVolatileInfo(bytes, *objects);
  if (!restoreExactPageSizes(bytes, *objects, drawnSizes)) {
    return std::unexpected("a page's /MediaBox is not the one its size writes");
  }
  blankRepeatedResourceNames(bytes, *objects);
  return {};
}

}  // namespace

struct DocumentWriter::Impl {
  Kind kind = Kind::PDF;
  cairo_surface_t* surface = nullptr;
  // Shared by all pages, so that the document embeds each font once (with
  // the glyphs of every page) and each picture once.
  std::shared_ptr<CairoDocumentResources> resources = std::make_shared<CairoDocumentResources>();
  std::unique_ptr<CairoCanvas> page;
  std::vector<std::uint8_t> bytes;
  bool oom = false;
  int pages = 0;
  bool closed = false;
  std::string title;
  std::string creator;
  std::vector<std::string> unembeddedFonts;
  // Each PDF page's size as Cairo draws it, where that is larger than the
  // page (pdf/page_size.h).
  std::vector<std::optional<DrawnPageSize>> drawnSizes;
  // Why the last page could not be begun.
  std::string failure;

  ~Impl() {
    page.reset();
    if (surface) cairo_surface_destroy(surface);
  }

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
  if (kind == Kind::PDF) {
    w->impl_->resources->colors = std::make_unique<DocumentColors>();
    w->impl_->resources->images.holdJpegFiles();
  }
  return w;
}

DocumentWriter::~DocumentWriter() = default;

Canvas* DocumentWriter::beginPage(float width, float height) {
  Impl& d = *impl_;
  const auto refuse = [&](std::string why) -> Canvas* {
    d.failure = std::move(why);
    return nullptr;
  };
  if (d.closed) return refuse("the document is closed");
  if (d.page) return refuse("a page is open");
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0 || width > 1e6f ||
      height > 1e6f) {
    char size[96];
    std::snprintf(size, sizeof size, "a page of %g x %g is not positive or larger than 1,000,000", double(width),
                  double(height));
    return refuse(size);
  }
  if (d.kind == Kind::SVG && d.pages > 0) return refuse("an SVG document has one page");
  if (!d.surface) {
    d.surface = d.kind == Kind::PDF ? cairo_pdf_surface_create_for_stream(Impl::write, &d, width, height)
                                    : cairo_svg_surface_create_for_stream(Impl::write, &d, width, height);
    if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) {
      return refuse(std::string("Cairo: ") + cairo_status_to_string(cairo_surface_status(d.surface)));
    }
    // An SVG's size is in pixels, its user unit.
    if (d.kind == Kind::SVG) cairo_svg_surface_set_document_unit(d.surface, CAIRO_SVG_UNIT_PX);
    if (d.kind == Kind::PDF) {
      if (!d.title.empty()) cairo_pdf_surface_set_metadata(d.surface, CAIRO_PDF_METADATA_TITLE, d.title.c_str());
      if (!d.creator.empty()) cairo_pdf_surface_set_metadata(d.surface, CAIRO_PDF_METADATA_CREATOR, d.creator.c_str());
    }
  } else if (d.kind == Kind::PDF) {
    // A page after the first keeps what it draws within whole points: one
    // of another size is drawn larger and written back to its size.
    auto drawn = drawnPageSize(width, height);
    cairo_pdf_surface_set_size(d.surface, drawn ? drawn->width : width, drawn ? drawn->height : height);
    cairo_surface_set_device_offset(d.surface, 0.0, drawn ? drawn->shiftDown : 0.0);
    d.drawnSizes.resize(std::size_t(d.pages));
    d.drawnSizes.push_back(std::move(drawn));
  }
  d.page = CairoCanvas::makeForSurface(d.surface, int(std::ceil(width)), int(std::ceil(height)), d.resources);
  if (!d.page) {
    const cairo_status_t status = cairo_surface_status(d.surface);
    return refuse(d.oom ? "out of memory"
                        : std::string("Cairo: ") + cairo_status_to_string(status == CAIRO_STATUS_SUCCESS
                                                                               ? CAIRO_STATUS_NO_MEMORY
                                                                               : status));
  }
  ++d.pages;
  return d.page.get();
}

const std::string& DocumentWriter::failure() const { return impl_->failure; }

void DocumentWriter::setInfo(std::string title, std::string creator) {
  impl_->title = std::move(title);
  impl_->creator = std::move(creator);
}

void DocumentWriter::endPage() {
  Impl& d = *impl_;
  if (!d.page) return;
  for (std::string& uri : d.page->unembeddedFonts()) {
    if (std::find(d.unembeddedFonts.begin(), d.unembeddedFonts.end(), uri) == d.unembeddedFonts.end()) {
      d.unembeddedFonts.push_back(std::move(uri));
    }
  }
  d.page.reset();
  cairo_surface_show_page(d.surface);
}

const std::vector<std::string>& DocumentWriter::unembeddedFonts() const { return impl_->unembeddedFonts; }

std::expected<std::vector<std::uint8_t>, std::string> DocumentWriter::close() {
  Impl& d = *impl_;
  if (d.closed) return std::unexpected("the document is already closed");
  endPage();
  d.closed = true;
  // A PDF without pages is still a document; an SVG is one page.
  if (!d.surface && d.kind == Kind::PDF) return writePdfWithoutPages(d.title, d.creator);
  if (!d.surface) return std::unexpected("the document has no pages");
  finishCairoDocument(d.surface);
  const cairo_status_t status = cairo_surface_status(d.surface);
  if (d.oom) return std::unexpected("out of memory while writing the document");
  if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(std::string("Cairo: ") + cairo_status_to_string(status));
  if (d.kind == Kind::PDF) {
    try {
      if (auto finished = finishInPlace(d.bytes, d.drawnSizes); !finished) return std::unexpected(finished.error());
      // The decode arrays first: they are found by the DCT filter alone,
      // which a picture of its own bytes may have behind another.
      if (d.resources->images.holdsInvertedCmyk()) {
        if (auto inverted = invertCmykJpegPictures(d.bytes); !inverted) return std::unexpected(inverted.error());
      }
      const auto given = d.resources->images.givenJpegBytes();
      if (auto restored = restoreGivenPictureBytes(d.bytes, given); !restored) {
        return std::unexpected(restored.error());
      }
    } catch (const std::bad_alloc&) {
      return std::unexpected("out of memory while writing the document");
    }
    if (!d.resources->colors->empty()) {
      auto completed = writeDocumentColors(d.bytes, *d.resources->colors);
      if (!completed) return std::unexpected(completed.error());
      d.bytes = std::move(*completed);
    }
  }
  if (d.kind == Kind::SVG) {
    try {
      const std::string clipped =
          writeSvgClipRulesOnClipPaths({reinterpret_cast<const char*>(d.bytes.data()), d.bytes.size()});
      const std::string numbered = numberSvgIdsPerDocument(clipped);
      d.bytes.assign(numbered.begin(), numbered.end());
    } catch (const std::bad_alloc&) {
      return std::unexpected("out of memory while writing the document's clip rules and ids");
    }
  }
  return std::move(d.bytes);
}

}  // namespace qor::gfx
