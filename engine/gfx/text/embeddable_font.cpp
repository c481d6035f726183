#include "engine/gfx/text/embeddable_font.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/gfx/text/font_file_check.h"

namespace qor::gfx {

EmbeddableFont::EmbeddableFont(hb_blob_t* blob, FontAxisValues defaults) : blob_(blob), defaults_(std::move(defaults)) {
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  bytes_ = {reinterpret_cast<const std::byte*>(data), length};
}

EmbeddableFont::~EmbeddableFont() { hb_blob_destroy(blob_); }

bool EmbeddableFont::isAtDefault(const FontAxisValues& position) const {
  for (const auto& [tag, value] : position) {
    for (const auto& [axis, standard] : defaults_) {
      if (axis == tag && !(std::abs(value - standard) < 1e-3f)) return false;
    }
  }
  return true;
}

namespace {

// The face's axes at their defaults.
FontAxisValues defaultPosition(hb_face_t* face) {
  std::vector<hb_ot_var_axis_info_t> axes(hb_ot_var_get_axis_count(face));
  unsigned count = unsigned(axes.size());
  hb_ot_var_get_axis_infos(face, 0, &count, axes.data());
  FontAxisValues defaults;
  for (unsigned i = 0; i < count; ++i) defaults.emplace_back(axes[i].tag, axes[i].default_value);
  return defaults;
}

// What a document needs of a font: its outlines, metrics, names and
// character map, with every glyph, of the default instance. Layout tables
// only serve shaping, which is done by then.
hb_subset_input_t* embeddingInput(hb_face_t* face) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input == nullptr) return nullptr;
  hb_set_add_range(hb_subset_input_glyph_set(input), 0, hb_face_get_glyph_count(face) - 1);
  hb_face_collect_unicodes(face, hb_subset_input_unicode_set(input));
  hb_subset_input_set_flags(input, hb_subset_flags_t(HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE |
                                                     HB_SUBSET_FLAGS_NAME_LEGACY));
  hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx", "mort", "kerx", "feat", "fvar",
                          "gvar", "avar", "cvar", "HVAR", "VVAR", "MVAR", "STAT"}) {
    hb_set_add(dropped, hb_tag_from_string(tag, 4));
  }
  return input;
}

bool hasTable(hb_face_t* face, const char* tag) {
  hb_blob_t* table = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
  const bool has = hb_blob_get_length(table) > 0;
  hb_blob_destroy(table);
  return has;
}

// Whether the re-written font keeps every glyph and the outlines of the
// source: the subsetter leaves out tables its sanitizer refuses, and a
// font without its outline table is no font to embed.
bool keepsOutlines(hb_face_t* source, hb_blob_t* written) {
  hb_face_t* face = hb_face_create(written, 0);
  bool keeps = hb_face_get_glyph_count(face) == hb_face_get_glyph_count(source);
  for (const char* tag : {"glyf", "loca", "CFF ", "CFF2"}) {
    keeps = keeps && (!hasTable(source, tag) || hasTable(face, tag));
  }
  hb_face_destroy(face);
  return keeps;
}

}  // namespace

std::shared_ptr<const EmbeddableFont> EmbeddableFont::make(std::span<const std::byte> file, unsigned faceIndex) {
  if (!isUsableFontFile(file, faceIndex)) return nullptr;
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file.data()), unsigned(file.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, faceIndex);
  hb_blob_destroy(blob);
  hb_subset_input_t* input = embeddingInput(face);
  hb_face_t* written = input != nullptr ? hb_subset_or_fail(face, input) : nullptr;
  if (input != nullptr) hb_subset_input_destroy(input);
  hb_blob_t* bytes = written != nullptr ? hb_face_reference_blob(written) : nullptr;
  if (written != nullptr) hb_face_destroy(written);
  const bool kept = bytes != nullptr && keepsOutlines(face, bytes);
  FontAxisValues defaults = defaultPosition(face);
  hb_face_destroy(face);
  if (!kept) {
    hb_blob_destroy(bytes);
    return nullptr;
  }
  return std::shared_ptr<const EmbeddableFont>(new EmbeddableFont(bytes, std::move(defaults)));
}

namespace {

struct Kept {
  std::weak_ptr<const std::byte[]> owner;
  const std::byte* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t faceIndex = 0;
  std::shared_ptr<const EmbeddableFont> font;  // null: refused
};

struct KeptFonts {
  std::mutex mutex;
  std::list<Kept> entries;  // most recently used first
  std::size_t bytes = 0;

  // The entry of the file, moved to the front; null when there is none.
  Kept* find(const std::shared_ptr<const std::byte[]>& data, std::uint32_t size, std::uint32_t faceIndex) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->data != data.get() || it->size != size || it->faceIndex != faceIndex || it->owner.expired() ||
          it->owner.owner_before(data) || data.owner_before(it->owner)) {
        continue;
      }
      entries.splice(entries.begin(), entries, it);
      return &entries.front();
    }
    return nullptr;
  }

  void add(Kept kept) {
    std::erase_if(entries, [this](const Kept& entry) {
      if (!entry.owner.expired()) return false;
      bytes -= entry.font ? entry.font->bytes().size() : 0;
      return true;
    });
    bytes += kept.font ? kept.font->bytes().size() : 0;
    entries.push_front(std::move(kept));
    while (bytes > kEmbeddableFontCacheLimit && entries.size() > 1) {
      bytes -= entries.back().font ? entries.back().font->bytes().size() : 0;
      entries.pop_back();
    }
  }
};

KeptFonts& keptFonts() {
  static KeptFonts* kept = new KeptFonts();  // lives as long as the process
  return *kept;
}

}  // namespace

std::shared_ptr<const EmbeddableFont> embeddableFont(const std::shared_ptr<const std::byte[]>& data, std::uint32_t size,
                                                     std::uint32_t faceIndex) {
  if (!data || size == 0) return nullptr;
  KeptFonts& kept = keptFonts();
  {
    std::lock_guard lock(kept.mutex);
    if (const Kept* found = kept.find(data, size, faceIndex)) return found->font;
  }
  // Re-written outside the lock: a large font takes a while, and other
  // threads' documents need not wait for it.
  std::shared_ptr<const EmbeddableFont> font = EmbeddableFont::make({data.get(), size}, faceIndex);
  std::lock_guard lock(kept.mutex);
  if (const Kept* found = kept.find(data, size, faceIndex)) return found->font;
  kept.add(Kept{data, data.get(), size, faceIndex, font});
  return font;
}

}  // namespace qor::gfx
