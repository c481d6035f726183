// An object of a PDF file: its number and generation, as references name
// it ("12 0 R").
#pragma once

#include <compare>
#include <string>

namespace qor::gfx {

struct PdfObjectId {
  int number = 0;
  int generation = 0;

  auto operator<=>(const PdfObjectId&) const = default;

  // A reference to the object.
  std::string reference() const { return std::to_string(number) + " " + std::to_string(generation) + " R"; }
};

}  // namespace qor::gfx
