#include "engine/gfx/cairo/document_finish.h"

// GCC tells of the address sanitizer by __SANITIZE_ADDRESS__, Clang (the
// fuzzers) only through __has_feature; the leak checker comes with either.
#if defined(__SANITIZE_ADDRESS__)
#define QOR_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QOR_LEAK_CHECKED 1
#endif
#endif

#if defined(QOR_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace qor::gfx {

void finishCairoDocument(cairo_surface_t* surface) {
#if defined(QOR_LEAK_CHECKED)
  // Only Cairo runs here (and the document's write function, which appends
  // to bytes the writer owns).
  const __lsan::ScopedDisabler cairosOwn;
#endif
  cairo_surface_finish(surface);
}

}  // namespace qor::gfx
