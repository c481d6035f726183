// The objects of a PDF file as its bytes hold them, found by the
// cross-reference table that qpdf read: each object's bytes, and a look at
// the entries of its dictionary without parsing it whole, for rewrites
// that parse only the objects they change and copy the others
// (compact_writer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

class QPDF;
class QPDFObjGen;

namespace qor::gfx {

class OriginalObjects {
 public:
  // Throws what qpdf throws for a file whose table it cannot read.
  OriginalObjects(QPDF& pdf, std::string_view file);

  // The bytes of an object of the file, from its "obj" keyword's end to
  // the next object (its dictionary or value, its stream and "endobj");
  // nothing for one the file does not hold.
  std::optional<std::string_view> body(const QPDFObjGen& object) const;
  // Whether the file holds the object: in its own bytes or in an object
  // stream (which has no bytes of its own to copy).
  bool holds(const QPDFObjGen& object) const;
  // The highest object number of the file: the objects a rewrite adds are
  // numbered above it.
  int highest() const { return highest_; }

  // Whether some object of the file may hold `key` with the value
  // `value` (a name or a number): false only where no such pair stands in
  // the file's bytes and no object lies in an object stream, whose bytes
  // are compressed. Tells a rewrite that no object of a kind is there
  // without qpdf parsing any.
  bool mayHoldEntry(std::string_view key, std::string_view value) const;

  // The token that follows `key` in the object's outermost dictionary (a
  // name or a number, say), up to its stream or its end; nothing where
  // the key is missing.
  std::optional<std::string_view> entry(const QPDFObjGen& object, std::string_view key) const;

 private:
  std::string_view file_;
  // By object and generation: where the object's body begins and ends.
  std::map<std::pair<int, int>, std::pair<std::size_t, std::size_t>> bodies_;
  std::set<std::pair<int, int>> compressed_;
  int highest_ = 0;
};

}  // namespace qor::gfx
