// The classes of bytes PDF's syntax knows: white space, the delimiters, and
// the regular bytes that numbers, names and operators are made of.
#pragma once

#include <string_view>

namespace qor::gfx {

inline bool isPdfSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
inline bool isPdfDelimiter(char c) { return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos; }
inline bool isPdfRegular(char c) { return !isPdfSpace(c) && !isPdfDelimiter(c); }

}  // namespace qor::gfx
