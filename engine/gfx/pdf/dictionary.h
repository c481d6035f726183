// PDF dictionaries read and changed in their text, for rewrites that
// change a few entries of a few objects and copy everything else as it is:
// the entries of the dictionary a text begins with, each key with the text
// of its value (a reference "12 0 R", a dictionary or an array with all it
// holds, or a single token), and the text with one entry set or removed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/pdf/object_id.h"

namespace qor::gfx {

struct PdfEntry {
  std::string_view key;
  std::string_view value;
};

struct PdfDictionaryText {
  std::vector<PdfEntry> entries;
  // Where the dictionary stands in the text: from its "<<" to after its
  // ">>".
  std::size_t begin = 0;
  std::size_t end = 0;

  // The value of `key`, or nothing where the dictionary has no such entry.
  std::optional<std::string_view> value(std::string_view key) const;
};

// The dictionary that `text` begins with (after white space); nothing
// where it begins with something else or does not end (an entry without
// a value, a bracket left open).
std::optional<PdfDictionaryText> readPdfDictionary(std::string_view text);

// The object a value refers to, where it is a reference.
std::optional<PdfObjectId> pdfReference(std::string_view value);

// `text` with the entry `key` of its dictionary `dict` (as read from it)
// set to `value`, in place of the old value or as a new last entry, or
// removed where `value` is nothing. The text around the dictionary stays.
std::string withPdfEntry(std::string_view text, const PdfDictionaryText& dict, std::string_view key,
                         std::optional<std::string_view> value);

}  // namespace qor::gfx
