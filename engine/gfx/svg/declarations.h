// The declarations of a style attribute ("name: value; ..."), read as CSS
// reads them: comments dropped, semicolons inside quotes and brackets kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor::gfx {

struct SvgDeclaration {
  std::string name;   // in lower case
  std::string value;  // trimmed, without "!important"
  bool important = false;
};

// Parts without a colon or without a name are left out.
std::vector<SvgDeclaration> parseSvgDeclarations(std::string_view text);

// "name: value; name: value !important"
std::string writeSvgDeclarations(const std::vector<SvgDeclaration>& declarations);

}  // namespace qor::gfx
