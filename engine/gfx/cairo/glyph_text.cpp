#include "engine/gfx/cairo/glyph_text.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/cairo/cluster_text.h"
#include "engine/gfx/text/embeddable_font.h"
#include "engine/gfx/text/glyph_run.h"

namespace qor::gfx {

namespace {

// What a Cairo face keeps alive: its FreeType face, the library that made
// it and the bytes the face reads.
struct FaceOwner {
  FT_Face face = nullptr;
  std::shared_ptr<FT_LibraryRec_> library;
  std::shared_ptr<const EmbeddableFont> font;
};

cairo_user_data_key_t kOwnerKey;

void releaseOwner(void* data) {
  auto* owner = static_cast<FaceOwner*>(data);
  FT_Done_Face(owner->face);
  delete owner;
}

// Cairo's clusters for the run: consecutive glyphs of one character offset
// form a cluster; the offsets in glyph order must rise (left to right) or
// fall (right to left), otherwise the run is one cluster of all its text.
std::vector<cairo_text_cluster_t> clustersOf(const GlyphRun& run, cairo_text_cluster_flags_t& flags) {
  const std::size_t n = run.glyphs.size();
  const int textLength = int(run.text.size());
  flags = cairo_text_cluster_flags_t(0);
  bool rising = true, falling = true;
  for (std::size_t i = 1; i < n; ++i) {
    rising = rising && run.clusters[i] >= run.clusters[i - 1];
    falling = falling && run.clusters[i] <= run.clusters[i - 1];
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (run.clusters[i] > run.text.size()) rising = falling = false;
  }
  if (!rising && !falling) return {{textLength, int(n)}};
  if (!rising) flags = CAIRO_TEXT_CLUSTER_FLAG_BACKWARD;
  // Distinct offsets in text order, each with its glyph count.
  std::vector<std::pair<int, int>> groups;  // (offset, glyphs), in glyph order
  for (std::size_t i = 0; i < n; ++i) {
    const int offset = int(run.clusters[i]);
    if (!groups.empty() && groups.back().first == offset) {
      ++groups.back().second;
    } else {
      groups.emplace_back(offset, 1);
    }
  }
  // Clusters go in text order (for backward runs Cairo maps them to the
  // glyphs from the end). A cluster's bytes run to the next cluster's
  // offset; the first also takes the bytes before it, the last those after.
  if (!rising) std::reverse(groups.begin(), groups.end());
  std::vector<cairo_text_cluster_t> clusters(groups.size());
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const int start = k == 0 ? 0 : groups[k].first;
    const int end = k + 1 < groups.size() ? groups[k + 1].first : textLength;
    clusters[k] = {end - start, groups[k].second};
  }
  return clusters;
}

}  // namespace

CairoGlyphFonts::CairoGlyphFonts() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) {
    library_ = std::shared_ptr<FT_LibraryRec_>(library, [](FT_Library l) { FT_Done_FreeType(l); });
  }
}

CairoGlyphFonts::~CairoGlyphFonts() {
  // Document surfaces may still hold the faces; the owners release the
  // FreeType faces (and the library) when Cairo lets them go.
  for (auto& [key, face] : faces_) {
    if (face.face != nullptr) cairo_font_face_destroy(face.face);
  }
}

const CairoGlyphFonts::Face& CairoGlyphFonts::faceFor(const GlyphRun& run) {
  const GlyphRunFont& font = *run.font;
  const auto key = std::make_pair(font.data.get(), font.faceIndex);
  if (auto found = faces_.find(key); found != faces_.end()) return found->second;
  cairo_font_face_t* result = nullptr;
  std::shared_ptr<const EmbeddableFont> embeddable =
      library_ ? embeddableFont(font.data, font.size, font.faceIndex) : nullptr;
  FT_Face face = nullptr;
  if (embeddable != nullptr &&
      FT_New_Memory_Face(library_.get(), reinterpret_cast<const FT_Byte*>(embeddable->bytes().data()),
                         FT_Long(embeddable->bytes().size()), 0, &face) == 0) {
    if ((face->face_flags & FT_FACE_FLAG_SCALABLE) != 0) {
      auto* owner = new FaceOwner{face, library_, embeddable};
      result = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      if (cairo_font_face_set_user_data(result, &kOwnerKey, owner, releaseOwner) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(result);
        releaseOwner(owner);
        result = nullptr;
      }
    } else {
      FT_Done_Face(face);
    }
  }
  if (result == nullptr && library_ && font.data && font.size > 0 &&
      std::find(unembedded_.begin(), unembedded_.end(), font.uri) == unembedded_.end()) {
    unembedded_.push_back(font.uri);
  }
  return faces_.emplace(key, Face{result, std::move(embeddable)}).first->second;
}

bool CairoGlyphFonts::show(cairo_t* cr, const GlyphRun& run) {
  if (run.font == nullptr || run.glyphs.empty() || !(run.fontSize > 0.0f) || !std::isfinite(run.fontSize)) return false;
  const Face& face = faceFor(run);
  // The embedded font is the default instance of a variable font: text at
  // another design position goes as outlines.
  if (face.face == nullptr || !face.font->isAtDefault(run.font->variations)) return false;
  std::vector<cairo_glyph_t> glyphs(run.glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i] = {run.glyphs[i], double(run.positions[i].x), double(run.positions[i].y)};
  }
  cairo_text_cluster_flags_t flags{};
  const std::optional<ClusterText> text = clusterTextOf(run.text, run.clusters);
  const bool withText = text.has_value();
  GlyphRun textRun = run;
  if (withText) {
    textRun.text = text->text;
    textRun.clusters = text->clusters;
  }
  const std::vector<cairo_text_cluster_t> clusters =
      withText ? clustersOf(textRun, flags) : std::vector<cairo_text_cluster_t>{};

  cairo_save(cr);
  cairo_set_font_face(cr, face.face);
  cairo_matrix_t size;
  cairo_matrix_init_scale(&size, run.fontSize, run.fontSize);
  cairo_set_font_matrix(cr, &size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  if (withText) {
    cairo_show_text_glyphs(cr, textRun.text.data(), int(textRun.text.size()), glyphs.data(), int(glyphs.size()),
                           clusters.data(), int(clusters.size()), flags);
  } else {
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
  }
  const bool shown = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_restore(cr);
  return shown;
}

}  // namespace qor::gfx
