/*
 * Opens font bytes with FreeType and turns glyphs into paths and advances in pixels. Loading
 * checks the bytes, opens a face and records its variation axes; cloning repeats that load over
 * the same shared bytes and then moves the new face to another design position. Glyph queries take
 * the typeface's lock, load the glyph in font units and scale the result themselves. Text layout
 * and measuring are built on those queries, one code point at a time.
 */
#include "engine/gfx/text/typeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/gfx/text/font_file_check.h"

namespace qor::gfx {

// FreeType objects are not thread-safe: each typeface has its own library
// and face, used under its own lock.
struct Typeface::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  mutable std::mutex mutex;
  // The face goes first, because closing the library also destroys the faces still open in it. The
  // null checks serve a load that failed halfway, where one or both were not created.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

struct OutlineSink {
  Path* path;
  float scale;  // font units (26.6 at the set size) to pixels
  // FreeType's y grows upward and the path's downward, hence the minus. With 2048 units per em at
  // size 100, a point at y 1024 lands at -50.
  glm::vec2 p(const FT_Vector* v) const { return {float(v->x) * scale, -float(v->y) * scale}; }
};

// FreeType reports where a contour starts but not where it ends, so each start closes the contour
// before it; glyphPath closes the last one. Returning a non-zero value from any of these callbacks
// would stop the decomposition.
int moveTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->path->close();
  s->path->moveTo(s->p(to));
  return 0;
}
int lineTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->path->lineTo(s->p(to));
  return 0;
}
// FreeType's "conic" is a plain quadratic curve without a weight, so it maps to quadTo and not to
// the path's conicTo.
int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->path->quadTo(s->p(c), s->p(to));
  return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->path->cubicTo(s->p(c1), s->p(c2), s->p(to));
  return 0;
}

}  // namespace

Typeface::~Typeface() = default;

std::shared_ptr<const Typeface> Typeface::makeFromData(std::shared_ptr<const std::vector<std::uint8_t>> bytes, int index) {
  if (!bytes) return nullptr;
  // The view has to be taken before the pointer is moved from. It stays valid afterwards, since
  // the vector itself does not move.
  const std::span<const std::uint8_t> view(*bytes);
  return makeFromData(std::shared_ptr<const void>(std::move(bytes)), view, index);
}

std::shared_ptr<const Typeface> Typeface::makeFromData(std::shared_ptr<const void> owner,
                                                       std::span<const std::uint8_t> bytes, int index) {
  // A negative index must stop here: FreeType takes it as a request to probe the file, and the
  // cast to unsigned would turn it into a huge number.
  if (!owner || bytes.empty() || index < 0 || !isUsableFontFile(std::as_bytes(bytes), unsigned(index))) return nullptr;
  // The constructor is private, which rules out make_shared. On the early returns below, dropping
  // this pointer also releases whatever FreeType objects exist by then.
  std::shared_ptr<Typeface> t(new Typeface());
  t->owner_ = std::move(owner);
  t->bytes_ = bytes;
  t->impl_ = std::make_unique<Impl>();
  if (FT_Init_FreeType(&t->impl_->library) != 0) return nullptr;
  if (FT_New_Memory_Face(t->impl_->library, bytes.data(), FT_Long(bytes.size()), index, &t->impl_->face) != 0) {
    return nullptr;
  }
  t->index_ = index;
  FT_Face face = t->impl_->face;
  FT_MM_Var* mm = nullptr;
  if (FT_HAS_MULTIPLE_MASTERS(face) && FT_Get_MM_Var(face, &mm) == 0) {
    std::vector<FT_Fixed> coords(mm->num_axis);
    FT_Get_Var_Design_Coordinates(face, mm->num_axis, coords.data());
    for (FT_UInt i = 0; i < mm->num_axis; ++i) {
      const FT_Var_Axis& a = mm->axis[i];
      // Design values are 16.16 fixed point: a weight of 400 arrives as 26214400. Both lists get
      // one entry per axis in the same order, and makeClone relies on that to index them together.
      t->axes_.push_back({std::uint32_t(a.tag), float(a.minimum) / 65536.0f, float(a.def) / 65536.0f,
                          float(a.maximum) / 65536.0f});
      t->position_.push_back({std::uint32_t(a.tag), float(coords[i]) / 65536.0f});
    }
    FT_Done_MM_Var(t->impl_->library, mm);
  }
  return t;
}

// The design position is state of the FreeType face, so the clone gets a face of its own and this
// typeface's glyphs stay as they are. Casting away const is allowed because the object was created
// non-const, and nobody else holds it yet.
std::shared_ptr<const Typeface> Typeface::makeClone(std::span<const VariationCoordinate> position) const {
  if (axes_.empty()) return nullptr;
  auto clone = std::const_pointer_cast<Typeface>(makeFromData(owner_, bytes_, index_));
  if (!clone) return nullptr;
  std::vector<FT_Fixed> coords;
  for (std::size_t i = 0; i < axes_.size(); ++i) {
    // Starts from this typeface's position, not the axis default: a clone of a weight 700 clone
    // that names only another axis stays at 700.
    float v = position_[i].value;
    for (const auto& c : position) {
      // If an axis is named twice, the last finite value wins; NaN and infinities are passed over.
      // On an axis from 100 to 900, 5000 becomes 900.
      if (c.axis == axes_[i].tag && std::isfinite(c.value)) v = std::clamp(c.value, axes_[i].minimum, axes_[i].maximum);
    }
    // FreeType matches coordinates to axes by place, not by tag, so every axis needs an entry
    // here, changed or not.
    coords.push_back(FT_Fixed(std::lround(double(v) * 65536.0)));
    clone->position_[i].value = v;
  }
  if (FT_Set_Var_Design_Coordinates(clone->impl_->face, FT_UInt(coords.size()), coords.data()) != 0) return nullptr;
  return clone;
}

std::string Typeface::familyName() const { return impl_->face->family_name ? impl_->face->family_name : ""; }
int Typeface::unitsPerEm() const { return impl_->face->units_per_EM; }
int Typeface::glyphCount() const { return int(impl_->face->num_glyphs); }

std::uint16_t Typeface::glyphForChar(char32_t c) const {
  std::lock_guard lock(impl_->mutex);
  return std::uint16_t(FT_Get_Char_Index(impl_->face, FT_ULong(c)));
}

Path Typeface::glyphPath(std::uint16_t glyph, float size) const {
  Path path;
  if (!std::isfinite(size) || size <= 0) return path;
  // Each load overwrites the face's single glyph slot, so the lock has to be held until the
  // outline has been decomposed.
  std::lock_guard lock(impl_->mutex);
  FT_Face face = impl_->face;
  // Outlines in font units, scaled here, so no hinting or rounding moves
  // them.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return path;
  // Glyphs stored in a form other than an outline give an empty path.
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return path;
  OutlineSink sink{&path, size / float(face->units_per_EM)};
  FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
  path.close();
  // TrueType and CFF outlines wind in opposite directions; the non-zero
  // rule fills both.
  path.setFillRule(FillRule::Winding);
  return path;
}

// The advance is loaded unscaled and so grows linearly with size: 1024 units of a 2048 unit em at
// size 20 give 10 pixels.
float Typeface::glyphAdvance(std::uint16_t glyph, float size) const {
  if (!std::isfinite(size) || size <= 0) return 0;
  std::lock_guard lock(impl_->mutex);
  FT_Face face = impl_->face;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 0;
  return float(face->glyph->advance.x) * size / float(face->units_per_EM);
}

Path Font::textPath(std::u32string_view text, glm::vec2 origin) const {
  Path out;
  if (!typeface_) return out;
  float x = origin.x;
  for (char32_t c : text) {
    const std::uint16_t g = typeface_->glyphForChar(c);
    Path glyph = typeface_->glyphPath(g, size_);
    glm::mat3 m(1.0f);
    // glm matrices are column-major, so the third column holds the translation.
    m[2][0] = x;
    m[2][1] = origin.y;
    glyph.transform(m);
    auto verbs = glyph.verbs();
    // Append the glyph's contours.
    std::size_t pi = 0, wi = 0;
    // Points and conic weights are consumed at different rates, hence two counters: Move, Quad,
    // Close takes point 0, then points 1 and 2, then none.
    for (PathVerb v : verbs) {
      const auto pts = glyph.points();
      switch (v) {
        case PathVerb::Move: out.moveTo(pts[pi++]); break;
        case PathVerb::Line: out.lineTo(pts[pi++]); break;
        case PathVerb::Quad: out.quadTo(pts[pi], pts[pi + 1]); pi += 2; break;
        case PathVerb::Conic: out.conicTo(pts[pi], pts[pi + 1], glyph.conicWeights()[wi++]); pi += 2; break;
        case PathVerb::Cubic: out.cubicTo(pts[pi], pts[pi + 1], pts[pi + 2]); pi += 3; break;
        case PathVerb::Close: out.close(); break;
      }
    }
    // The pen moves even when the glyph has no contours, which is how a space leaves its gap. With
    // an advance of 15, "HH" from x 10.25 places its glyphs at 10.25 and 25.25.
    x += typeface_->glyphAdvance(g, size_);
  }
  return out;
}

// Sums the same advances as textPath, so this is how far the pen travels, not the width of the
// visible outlines.
float Font::measure(std::u32string_view text) const {
  if (!typeface_) return 0;
  float w = 0;
  for (char32_t c : text) w += typeface_->glyphAdvance(typeface_->glyphForChar(c), size_);
  return w;
}

}  // namespace qor::gfx
