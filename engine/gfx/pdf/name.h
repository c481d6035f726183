// PDF names as a file writes them: a slash and the name's bytes, each byte
// outside the regular characters (the printable ASCII ones other than the
// delimiters ( ) < > [ ] { } / % and the escape #) written as # and two hex
// digits. A NUL cannot stand in a PDF name, not even escaped: it is left
// out.
#pragma once

#include <string>
#include <string_view>

namespace qor::gfx {

// "#FF00 #" gives "/#23FF00#20#23"; "a\0b" gives "/ab".
std::string pdfNameSyntax(std::string_view name);

}  // namespace qor::gfx
