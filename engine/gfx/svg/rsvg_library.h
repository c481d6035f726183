// The functions of librsvg that SVG drawing uses, loaded when the first
// SVG document is read: a process that never reads SVG maps neither librsvg
// nor the Pango, GIO and GdkPixbuf libraries it brings, and a machine
// without it says so when an SVG document is read.
#pragma once

#include <librsvg/rsvg.h>

#include <string>

namespace qor::gfx {

struct RsvgLibrary {
  static constexpr const char* kName = "librsvg-2.so.2";

  RsvgHandle* (*newFromData)(const guint8* data, gsize size, GError** error) = nullptr;
  void (*intrinsicDimensions)(RsvgHandle* handle, gboolean* hasWidth, RsvgLength* width, gboolean* hasHeight,
                              RsvgLength* height, gboolean* hasViewBox, RsvgRectangle* viewBox) = nullptr;
  gboolean (*renderDocument)(RsvgHandle* handle, cairo_t* cr, const RsvgRectangle* viewport,
                             GError** error) = nullptr;
  gboolean (*renderLayer)(RsvgHandle* handle, cairo_t* cr, const char* id, const RsvgRectangle* viewport,
                          GError** error) = nullptr;
  // GLib's, reached through librsvg, which needs it.
  void (*objectUnref)(gpointer object) = nullptr;
  void (*errorFree)(GError* error) = nullptr;

  // The library, loaded once per process, or null when it cannot be loaded
  // or lacks a function.
  static const RsvgLibrary* get();
  // Why `get` answers null: the loader's words, or the missing function.
  static const std::string& unavailableReason();

  // Drops the error the library reported, if any.
  void release(GError* error) const {
    if (error != nullptr) errorFree(error);
  }
};

}  // namespace qor::gfx
