// The operator of a draw onto a canvas whose target may be a PDF page.
// Cairo's PDF surface writes a blend mode's graphics state only when the
// mode differs from the one it wrote last in the content stream, but a
// clip it resets ("Q q" before the next draw) drops that state: a draw in
// the same blend mode as the one before it, after such a reset, came out
// in the normal one. So on a PDF target a draw in another blend mode is
// preceded by a transparent pixel painted in the normal way, after which
// Cairo writes the mode again, behind whatever clip the draw resets.
#pragma once

#include <cairo.h>

namespace qor::gfx {

class DocumentOperator {
 public:
  DocumentOperator() = default;
  DocumentOperator(const DocumentOperator&) = delete;
  DocumentOperator& operator=(const DocumentOperator&) = delete;
  ~DocumentOperator();

  // Sets `op` as the operator of `cr`, first painting the transparent pixel
  // where `pdf` says the target is a PDF surface and `op` is not the normal
  // one.
  void set(cairo_t* cr, cairo_operator_t op, bool pdf);

 private:
  // The 1 x 1 transparent picture, made on the first use.
  cairo_surface_t* blank_ = nullptr;
};

}  // namespace qor::gfx
