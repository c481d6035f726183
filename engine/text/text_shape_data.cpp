#include "engine/text/text_shape_data.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/utf8.h>

#include <cmath>

#include "engine/core/service_registry.h"
#include "engine/gfx/text/font_file_check.h"
#include "engine/text/shaped_text_block.h"
#include "engine/logger/logger_service.h"
#include "engine/text/font_source.h"
#include "engine/text/font_variation_uri.h"

namespace qor::text {

TextShapeData::~TextShapeData() {
  // The font reads the face, the face the bytes.
  if (font != nullptr) hb_font_destroy(font);
  face.reset();
}

}  // namespace qor::text

namespace qor::text::harfbuzz {

namespace {

void logError(core::ServiceRegistry& services, const char* message, const std::string& uri) {
  if (auto* logger = services.getService<logger::ILoggerService>()) {
    logger->log(logger::LogLevel::Error, "{}{}", message, uri);
  }
}

// The previous font goes before the face it read.
void replaceFont(TextShapeData& record, hb_font_t* font, std::shared_ptr<FT_FaceRec_> face = nullptr) {
  if (record.font != nullptr) hb_font_destroy(record.font);
  record.font = font;
  record.face = std::move(face);
}

// Sets the face's axes to the fragment's weight and italic flag.
void applyVariations(FT_Face face, FT_Library library, core::ServiceRegistry& services, const FontVariationUri& parsed,
                     const std::string& fontUri) {
  FT_MM_Var* description = nullptr;
  if (FT_Get_MM_Var(face, &description) != 0 || description == nullptr) {
    logError(services, "Unable to get variation axes for font file URI: ", fontUri);
    return;
  }
  std::vector<FT_Fixed> coordinates(description->num_axis);
  for (FT_UInt i = 0; i < description->num_axis; ++i) {
    const FT_Var_Axis& axis = description->axis[i];
    coordinates[i] = axis.def;
    if (axis.tag == FT_MAKE_TAG('w', 'g', 'h', 't') && parsed.weight) coordinates[i] = FT_Fixed(*parsed.weight) * 65536;
    if (axis.tag == FT_MAKE_TAG('i', 't', 'a', 'l') && parsed.italic) coordinates[i] = *parsed.italic ? 65536 : 0;
  }
  FT_Set_Var_Design_Coordinates(face, FT_UInt(coordinates.size()), coordinates.data());
  FT_Done_MM_Var(library, description);
}

// The record's bytes as a scalable FreeType face ready for shaping: the
// Unicode charmap, one em of units_per_EM 26.6 units, the fragment's axes.
// Null when FreeType cannot open the bytes or they have no outlines. The
// face keeps the library it was opened with.
std::shared_ptr<FT_FaceRec_> openScalableFace(const TextShapeData& record, core::ServiceRegistry& services,
                                              const FontVariationUri& parsed, const std::string& fontUri) {
  FT_Face face = nullptr;
  const auto* bytes = reinterpret_cast<const FT_Byte*>(record.fontData.get());
  if (FT_New_Memory_Face(record.library.get(), bytes, FT_Long(record.fontDataSize), 0, &face) != 0) return nullptr;
  std::shared_ptr<FT_FaceRec_> owned(face, [library = record.library](FT_Face f) {
    FT_Done_Face(f);
    (void)library;
  });
  if ((face->face_flags & FT_FACE_FLAG_SCALABLE) == 0) return nullptr;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    logError(services, "Unable to select unicode charmap for font file URI: ", fontUri);
  }
  if (FT_Set_Char_Size(face, face->units_per_EM, 0, 0, 0) != 0) {
    logError(services, "Unable to set char size for font file URI: ", fontUri);
  }
  if (parsed.weight || parsed.italic) applyVariations(face, record.library.get(), services, parsed, fontUri);
  return owned;
}

// A font on HarfBuzz's own functions over the record's bytes, or over no
// bytes at all when `usable` is false: a font without glyphs.
hb_font_t* harfBuzzFont(const TextShapeData& record, bool usable) {
  hb_blob_t* blob = usable ? hb_blob_create(reinterpret_cast<const char*>(record.fontData.get()), record.fontDataSize,
                                            HB_MEMORY_MODE_READONLY, nullptr, nullptr)
                           : hb_blob_get_empty();
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return font;
}

}  // namespace

void loadFontFace(TextShapeData& record, core::ServiceRegistry& services, const std::string& fontUri,
                  const std::shared_ptr<FT_LibraryRec_>& libraryOwner) {
  const FontVariationUri parsed = parseFontVariationUri(fontUri);
  auto* source = services.getService<FontSource>();
  // The previous font reads the previous bytes and may use the previous
  // library: it goes first.
  replaceFont(record, nullptr);
  record.fontData.reset();
  record.fontDataSize = 0;
  record.complete = false;
  if (source != nullptr) {
    const TextSettings settings = source->settings(services);
    std::string uri = parsed.baseUri;
    const FontDataState state = source->requestFont(services, uri, uri == settings.defaultFontFileUri);
    record.complete = state == FontDataState::Ready;
    if (state != FontDataState::Ready) {
      uri = settings.defaultFontFileUri;
      source->requestFont(services, uri, true);
    }
    if (std::optional<types::Data> data = source->fontData(services, uri)) {
      record.fontData = data->bytes;
      record.fontDataSize = data->size;
    }
  }
  record.fontUri = fontUri;
  record.library = libraryOwner;

  const bool usable = record.fontData != nullptr &&
                      gfx::isUsableFontFile({record.fontData.get(), std::size_t(record.fontDataSize)});
  record.isFont = usable;
  if (std::shared_ptr<FT_FaceRec_> face = usable ? openScalableFace(record, services, parsed, fontUri) : nullptr) {
    // The record holds the face: HarfBuzz's reference to it may end before
    // the font does.
    hb_font_t* font = hb_ft_font_create(face.get(), nullptr);
    replaceFont(record, font, std::move(face));
  } else {
    replaceFont(record, harfBuzzFont(record, usable));
  }
  if (parsed.weight.has_value() || parsed.italic.has_value()) {
    std::vector<hb_variation_t> variations;
    if (parsed.weight) variations.push_back({HB_TAG('w', 'g', 'h', 't'), float(*parsed.weight)});
    if (parsed.italic) variations.push_back({HB_TAG('i', 't', 'a', 'l'), *parsed.italic ? 1.0f : 0.0f});
    hb_font_set_variations(record.font, variations.data(), unsigned(variations.size()));
  }
}

bool testFontSupportsText(const TextShapeData* record, const char* text, std::int32_t length) {
  if (record == nullptr || record->font == nullptr || length <= 0) return false;
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text, length, 0, length);
  hb_buffer_guess_segment_properties(buffer);
  const hb_feature_t features[] = {{HB_TAG('l', 'i', 'g', 'a'), 1, 0, HB_FEATURE_GLOBAL_END},
                                   {HB_TAG('c', 'l', 'i', 'g'), 1, 0, HB_FEATURE_GLOBAL_END},
                                   {HB_TAG('k', 'e', 'r', 'n'), 1, 0, HB_FEATURE_GLOBAL_END}};
  hb_shape(record->font, buffer, features, 3);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  // The glyph of the first character: in a right-to-left buffer it comes
  // last.
  const bool backwards = HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(buffer));
  const bool supported = count > 0 && infos[backwards ? count - 1 : 0].codepoint != 0;
  hb_buffer_destroy(buffer);
  return supported;
}

std::string primaryLanguageSubtag(const std::string& tag) {
  const std::size_t cut = tag.find_first_of("-_");
  return cut == std::string::npos ? tag : tag.substr(0, cut);
}

std::vector<std::int32_t> utf16ToUtf8Offsets(const std::string& text, std::pair<std::int32_t, std::int32_t> range) {
  auto [a, b] = range;
  a = std::max(a, 0);
  b = std::min<std::int32_t>(b, std::int32_t(text.size()));
  std::vector<std::int32_t> offsets;
  offsets.reserve(std::size_t(std::max(0, b - a)) + 4);
  offsets.push_back(a);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t p = a;
  while (p < b) {
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(bytes, p, b, c);
    // One UTF-16 unit per code point up to U+FFFF (U+FFFD for a malformed
    // sequence, as ICU makes it), two above.
    offsets.push_back(p);
    if (c > 0xFFFF) offsets.push_back(p);
  }
  return offsets;
}

float glyphScaleOf(const ShapedRun& run) {
  if (run.shapeData == nullptr || run.shapeData->font == nullptr) return 0.0f;
  int x = 0;
  int y = 0;
  hb_font_get_scale(run.shapeData->font, &x, &y);
  return x > 0 ? run.fontSize / static_cast<float>(x) : 0.0f;
}

}  // namespace qor::text::harfbuzz
