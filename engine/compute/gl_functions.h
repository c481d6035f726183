// The OpenGL entry points the EGL contexts use, looked up through
// eglGetProcAddress (the driver dispatches them to the current context).
// Only for the compute sources and their tests.
#pragma once

#include <cstdint>

namespace qor::compute::gl {

using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLbitfield = unsigned int;
using GLfloat = float;

inline constexpr GLenum kTexture2D = 0x0DE1;
inline constexpr GLenum kTextureMinFilter = 0x2801;
inline constexpr GLenum kTextureMagFilter = 0x2800;
inline constexpr GLenum kTextureWrapS = 0x2802;
inline constexpr GLenum kTextureWrapT = 0x2803;
inline constexpr GLint kLinear = 0x2601;
inline constexpr GLint kNearest = 0x2600;
inline constexpr GLint kClampToEdge = 0x812F;
inline constexpr GLenum kRGBA = 0x1908;
inline constexpr GLenum kUnsignedByte = 0x1401;
inline constexpr GLenum kHalfFloat = 0x140B;
inline constexpr GLenum kUnpackAlignment = 0x0CF5;
inline constexpr GLenum kFramebuffer = 0x8D40;
inline constexpr GLenum kColorAttachment0 = 0x8CE0;
inline constexpr GLenum kFramebufferComplete = 0x8CD5;
inline constexpr GLbitfield kColorBufferBit = 0x00004000;
inline constexpr GLbitfield kStencilBufferBit = 0x00000400;

struct Functions {
  void (*bindFramebuffer)(GLenum, GLuint) = nullptr;
  void (*genFramebuffers)(GLsizei, GLuint*) = nullptr;
  void (*deleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
  GLenum (*checkFramebufferStatus)(GLenum) = nullptr;
  void (*framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
  void (*genTextures)(GLsizei, GLuint*) = nullptr;
  void (*deleteTextures)(GLsizei, const GLuint*) = nullptr;
  void (*bindTexture)(GLenum, GLuint) = nullptr;
  void (*texParameteri)(GLenum, GLenum, GLint) = nullptr;
  void (*texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
  void (*texSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
  void (*pixelStorei)(GLenum, GLint) = nullptr;
  void (*finish)() = nullptr;
  void (*readBuffer)(GLenum) = nullptr;
  void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
  void (*viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
  void (*clearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
  void (*clearStencil)(GLint) = nullptr;
  void (*clear)(GLbitfield) = nullptr;

  // Whether every entry point was found.
  bool complete() const;
};

// The entry points, looked up on the first call; entries the driver lacks
// stay null.
const Functions& functions();

}  // namespace qor::compute::gl
