// The objects a rewrite of a PDF file changes and adds, over the file's
// own (original_objects.h): each one's new body as text, and the
// dictionaries of the objects found and changed by where they stand (an
// object's outermost dictionary, or one held directly in it under a path
// of keys), whichever object holds them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/pdf/dictionary.h"
#include "engine/gfx/pdf/object_id.h"

namespace qor::gfx {

class OriginalObjects;

// A dictionary of the document: the object's outermost one (a stream's
// dictionary for a stream), or the one under `path` in it, each key's value
// a dictionary held directly.
struct PdfDictionaryAt {
  PdfObjectId object;
  std::vector<std::string> path;
};

class PdfObjectEdits {
 public:
  explicit PdfObjectEdits(const OriginalObjects& original);

  const OriginalObjects& original() const { return original_; }
  // The object's body as the rewrite has it so far; nothing for an object
  // the document does not hold.
  std::optional<std::string_view> body(const PdfObjectId& object) const;
  void replace(const PdfObjectId& object, std::string body);
  // A new object of `body`, numbered after all others.
  PdfObjectId add(std::string body);
  // The bodies of the objects changed and added.
  const std::map<PdfObjectId, std::string>& changed() const { return changed_; }

  // The dictionary at `at` as it stands now, with the text it was read
  // from (valid until the object changes); nothing where there is none.
  struct Found {
    std::string_view text;
    PdfDictionaryText dict;
  };
  std::optional<Found> dictionary(const PdfDictionaryAt& at) const;
  // Where the dictionary that `at` holds under `key` stands: an object of
  // its own for a reference. Nothing where the key is missing or its value
  // is no dictionary.
  std::optional<PdfDictionaryAt> child(const PdfDictionaryAt& at, std::string_view key) const;
  // The same, with an empty dictionary added under `key` where it is
  // missing.
  std::optional<PdfDictionaryAt> madeChild(const PdfDictionaryAt& at, std::string_view key);
  // Sets (or, for nothing, removes) the entry `key` of the dictionary at
  // `at`; false where there is no such dictionary.
  bool setEntry(const PdfDictionaryAt& at, std::string_view key, std::optional<std::string_view> value);

 private:
  const OriginalObjects& original_;
  std::map<PdfObjectId, std::string> changed_;
  int next_ = 0;
};

}  // namespace qor::gfx
