/*
 * Keeps edits as whole new bodies by object, laid over the original's, which stay untouched.
 * body() looks among the changed ones first, and the dictionary lookups and setEntry() read
 * through it, so each edit builds on those before it. A nested dictionary is named by its object
 * and path of keys rather than by a view, since a change replaces the object's whole text.
 */
#include "engine/gfx/pdf/object_edits.h"

#include <utility>

#include "engine/gfx/pdf/original_objects.h"

namespace qor::gfx {

namespace {

// `text` (a dictionary, with what lies around it) with the entry `key` of
// the dictionary under `path` from `depth` on set to `value`.
std::optional<std::string> rebuilt(std::string_view text, const std::vector<std::string>& path, std::size_t depth,
                                   std::string_view key, std::optional<std::string_view> value) {
  const auto dict = readPdfDictionary(text);
  if (!dict) return std::nullopt;
  // With the path /Resources, /Font, depth 2 is the dictionary to change; depths 1 and 0 then each
  // put the rebuilt inner text back under its key.
  if (depth == path.size()) return withPdfEntry(text, *dict, key, value);
  const auto held = dict->value(path[depth]);
  if (!held || !held->starts_with("<<")) return std::nullopt;
  const auto inner = rebuilt(*held, path, depth + 1, key, value);
  if (!inner) return std::nullopt;
  return withPdfEntry(text, *dict, path[depth], *inner);
}

}  // namespace

// add() counts up before it takes a number: with a highest of 12, the first new object is 13 0.
PdfObjectEdits::PdfObjectEdits(const OriginalObjects& original) : original_(original), next_(original.highest()) {}

std::optional<std::string_view> PdfObjectEdits::body(const PdfObjectId& object) const {
  if (const auto found = changed_.find(object); found != changed_.end()) return found->second;
  return original_.body(object);
}

void PdfObjectEdits::replace(const PdfObjectId& object, std::string body) { changed_[object] = std::move(body); }

PdfObjectId PdfObjectEdits::add(std::string body) {
  const PdfObjectId object{++next_, 0};
  changed_[object] = std::move(body);
  return object;
}

std::optional<PdfObjectEdits::Found> PdfObjectEdits::dictionary(const PdfDictionaryAt& at) const {
  const auto text = body(at.object);
  if (!text) return std::nullopt;
  auto dict = readPdfDictionary(*text);
  std::string_view within = *text;
  for (const std::string& key : at.path) {
    if (!dict) return std::nullopt;
    const auto held = dict->value(key);
    if (!held || !held->starts_with("<<")) return std::nullopt;
    within = *held;
    dict = readPdfDictionary(within);
  }
  if (!dict) return std::nullopt;
  return Found{within, std::move(*dict)};
}

std::optional<PdfDictionaryAt> PdfObjectEdits::child(const PdfDictionaryAt& at, std::string_view key) const {
  const auto found = dictionary(at);
  const auto value = found ? found->dict.value(key) : std::nullopt;
  if (!value) return std::nullopt;
  // A referenced dictionary is edited in its own object, from an empty path, so a change shows
  // wherever else that object is referred to.
  if (const auto object = pdfReference(*value)) {
    const auto text = body(*object);
    if (!text || !readPdfDictionary(*text)) return std::nullopt;
    return PdfDictionaryAt{*object, {}};
  }
  if (!value->starts_with("<<")) return std::nullopt;
  PdfDictionaryAt inner = at;
  inner.path.emplace_back(key);
  return inner;
}

std::optional<PdfDictionaryAt> PdfObjectEdits::madeChild(const PdfDictionaryAt& at, std::string_view key) {
  if (auto existing = child(at, key)) return existing;
  const auto found = dictionary(at);
  // A key that is there but leads to no dictionary keeps its value; only a missing one gets the
  // empty dictionary.
  if (!found || found->dict.value(key) || !setEntry(at, key, "<< >>")) return std::nullopt;
  PdfDictionaryAt inner = at;
  inner.path.emplace_back(key);
  return inner;
}

bool PdfObjectEdits::setEntry(const PdfDictionaryAt& at, std::string_view key, std::optional<std::string_view> value) {
  const auto text = body(at.object);
  if (!text) return false;
  auto changed = rebuilt(*text, at.path, 0, key, value);
  if (!changed) return false;
  // text may view the very string that replace() overwrites, so the new body is complete in a
  // string of its own by now.
  replace(at.object, std::move(*changed));
  return true;
}

}  // namespace qor::gfx
