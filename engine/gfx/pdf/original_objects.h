// The objects of a PDF file as its bytes hold them, found by its
// cross-reference table: each object's bytes, and a look at the entries
// of its dictionary, for rewrites that change a few objects and copy the
// others (compact_writer.h). Only a file of one classic table is read
// (as Cairo writes them, and qpdf without object streams): one updated
// since or with a cross-reference stream is not.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gfx/pdf/object_id.h"

namespace qor::gfx {

class OriginalObjects {
 public:
  // Nothing for a file of another layout, or whose table does not point
  // at its objects.
  static std::optional<OriginalObjects> read(std::string_view file);

  // The bytes of an object of the file, from its "obj" keyword's end to
  // the next object (its dictionary or value, its stream and "endobj");
  // nothing for one the file does not hold.
  std::optional<std::string_view> body(const PdfObjectId& object) const;
  bool holds(const PdfObjectId& object) const { return bodies_.contains(object); }
  // The objects of the file, by number.
  std::vector<PdfObjectId> objects() const;
  // The highest object number of the file (or its table's size less one):
  // the objects a rewrite adds are numbered above it.
  int highest() const { return highest_; }
  // The trailer's dictionary.
  std::string_view trailer() const { return trailer_; }
  // The version the header gives ("1.5").
  std::string_view version() const { return version_; }

  // Whether some object of the file may hold `key` with the value
  // `value` (a name or a number): false only where no such pair stands in
  // the file's bytes. Tells a rewrite that no object of a kind is there
  // without reading any.
  bool mayHoldEntry(std::string_view key, std::string_view value) const;

  // The token that follows `key` in the object's outermost dictionary (a
  // name or a number, say), up to its stream or its end; nothing where
  // the key is missing.
  std::optional<std::string_view> entry(const PdfObjectId& object, std::string_view key) const;

 private:
  explicit OriginalObjects(std::string_view file) : file_(file) {}
  bool readTable(std::size_t at);
  bool placeBodies(std::size_t tableAt);

  std::string_view file_;
  std::string_view trailer_;
  std::string_view version_;
  // The objects the table says are in use, where they begin.
  std::map<PdfObjectId, std::size_t> starts_;
  // Where each object's body begins and ends.
  std::map<PdfObjectId, std::pair<std::size_t, std::size_t>> bodies_;
  int highest_ = 0;
};

}  // namespace qor::gfx
