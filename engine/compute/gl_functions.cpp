/*
 * Fills a table of OpenGL function pointers by name through EGL and shares it across the process.
 * The first call of functions() runs the lookups, and later calls return the same constant table.
 * Nothing here stops a call through a null entry, so complete() has to be asked before the table
 * is used.
 */
#include "engine/compute/gl_functions.h"

#define EGL_NO_X11
#include <EGL/egl.h>

namespace qor::compute::gl {

namespace {

template <typename F>
void load(F& target, const char* name) {
  // The pointer type comes from the target field, so the compiler cannot notice a name paired with
  // the wrong signature.
  target = reinterpret_cast<F>(eglGetProcAddress(name));
}

Functions loadFunctions() {
  Functions f;
  load(f.bindFramebuffer, "glBindFramebuffer");
  load(f.genFramebuffers, "glGenFramebuffers");
  load(f.deleteFramebuffers, "glDeleteFramebuffers");
  load(f.checkFramebufferStatus, "glCheckFramebufferStatus");
  load(f.framebufferTexture2D, "glFramebufferTexture2D");
  load(f.genTextures, "glGenTextures");
  load(f.deleteTextures, "glDeleteTextures");
  load(f.bindTexture, "glBindTexture");
  load(f.texParameteri, "glTexParameteri");
  load(f.texImage2D, "glTexImage2D");
  load(f.texSubImage2D, "glTexSubImage2D");
  load(f.pixelStorei, "glPixelStorei");
  load(f.finish, "glFinish");
  load(f.readBuffer, "glReadBuffer");
  load(f.readPixels, "glReadPixels");
  load(f.viewport, "glViewport");
  load(f.clearColor, "glClearColor");
  load(f.clearStencil, "glClearStencil");
  load(f.clear, "glClear");
  return f;
}

}  // namespace

// A new field has to be added here as well as to loadFunctions, or its absence goes unreported.
bool Functions::complete() const {
  return bindFramebuffer && genFramebuffers && deleteFramebuffers && checkFramebufferStatus && framebufferTexture2D &&
         genTextures && deleteTextures && bindTexture && texParameteri && texImage2D && texSubImage2D && pixelStorei && finish &&
         readBuffer && readPixels && viewport && clearColor && clearStencil && clear;
}

const Functions& functions() {
  static const Functions loaded = loadFunctions();
  return loaded;
}

}  // namespace qor::compute::gl
