// The text service's record of a usable font: the bytes of one font file, a
// HarfBuzz font over them and the font URI they were loaded for; and the
// small helpers of the HarfBuzz backend.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/core_fwd.h"

struct hb_font_t;
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace qor::text {

struct ShapedRun;

// Invariant: `font` is null only before the first load; after a load it is
// a HarfBuzz font, with `isFont` false when the bytes were no font (such a
// font has no glyphs and no metrics). A font on FreeType's functions reads
// `face`, which the record holds for as long as the font.
struct TextShapeData {
  TextShapeData() = default;
  TextShapeData(const TextShapeData&) = delete;
  TextShapeData& operator=(const TextShapeData&) = delete;
  ~TextShapeData();

  // The FreeType library the face was opened with: shared so that it lives
  // as long as the last record whose font uses it.
  std::shared_ptr<FT_LibraryRec_> library;
  std::string fontUri;  // as requested, variation fragment included
  // The FreeType face under `font`; null for fonts on HarfBuzz's own
  // functions.
  std::shared_ptr<FT_FaceRec_> face;
  hb_font_t* font = nullptr;
  std::shared_ptr<const std::byte[]> fontData;
  std::uint32_t fontDataSize = 0;
  bool isFont = false;
  // Loaded from the requested font's own bytes (not the default font's).
  bool complete = false;
};

}  // namespace qor::text

namespace qor::text::harfbuzz {

// Fills the record for the URI: the font's bytes from the registry's font
// source (the default font's while the font is not loaded), a FreeType face
// for scalable fonts (HarfBuzz's own font functions otherwise), the weight
// and italic axes of the fragment. Bytes that HarfBuzz's sanitizer refuses
// (gfx::isUsableFontFile) are no font, whatever FreeType makes of them.
// Never fails; problems are logged.
void loadFontFace(TextShapeData& record, core::ServiceRegistry& services, const std::string& fontUri,
                  const std::shared_ptr<FT_LibraryRec_>& library);

// True when shaping the text gives a first glyph other than the missing
// glyph.
bool testFontSupportsText(const TextShapeData* record, const char* text, std::int32_t length);

// The language part of a tag: "en-US" gives "en".
std::string primaryLanguageSubtag(const std::string& tag);

// Entry k is the UTF-8 offset at which UTF-16 code unit k of the range's
// text begins; the last entry is the end of the last code point.
std::vector<std::int32_t> utf16ToUtf8Offsets(const std::string& text, std::pair<std::int32_t, std::int32_t> range);

// Scene units per HarfBuzz font unit of a shaped run (its font size over
// the font's scale); 0 for a run without a font.
float glyphScaleOf(const ShapedRun& run);

}  // namespace qor::text::harfbuzz
