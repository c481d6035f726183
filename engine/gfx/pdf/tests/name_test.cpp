/*
 * Checks pdfNameSyntax against a table of raw names and their expected written forms.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/pdf/name.h"

namespace qor::gfx {
namespace {

TEST(PdfNameSyntax, EscapesEveryByteOutsideTheRegularCharacters) {
  struct Case {
    std::string name;
    std::string written;
  };
  // The explicit length 3 keeps the NUL in the third name; it is expected to vanish, not to become
  // #00.
  const Case cases[] = {
      {"Gold", "/Gold"},
      {"#FF00 #", "/#23FF00#20#23"},
      {std::string("a\0b", 3), "/ab"},
      {"(x)<y>[z]{w}/v%u", "/#28x#29#3Cy#3E#5Bz#5D#7Bw#7D#2Fv#25u"},
      {"Wei\xC3\x9F", "/Wei#C3#9F"},
      {"tab\there\nDEL\x7F", "/tab#09here#0ADEL#7F"},
      {"!~-_.", "/!~-_."},
      {"", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(pdfNameSyntax(c.name), c.written) << c.name;
}

}  // namespace
}  // namespace qor::gfx
