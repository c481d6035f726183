/*
 * Feeds SVG fragments to numberSvgIdsPerDocument and compares the whole output text. Numbered ids
 * are counted again from 0 for each kind, and references in href and url() follow their
 * definitions.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/cairo/svg_id_numbering.h"

namespace qor::gfx {
namespace {

TEST(SvgIdNumberingTest, IdsAreNumberedPerKindInTheOrderTheyAppear) {
  struct Case {
    std::string in, out, what;
  };
  // The new number comes from the order, not the old value: surface34 stands before surface7, so
  // they become surface0 and surface1. A compound such as 0-1 is replaced as a whole.
  const Case cases[] = {
      {R"x(<image id="image39"/><use xlink:href="#image39"/>)x", R"x(<image id="image0"/><use xlink:href="#image0"/>)x",
       "a definition and its reference"},
      {R"x(<g id="surface34"><image id="image12"/></g><g id="surface7"/><use xlink:href="#surface34"/>)x",
       R"x(<g id="surface0"><image id="image0"/></g><g id="surface1"/><use xlink:href="#surface0"/>)x",
       "each kind counts on its own"},
      {R"x(<rect style="fill:url(#pattern5);" mask="url(#mask3)"/><pattern id="pattern5"/><mask id="mask3"/>)x",
       R"x(<rect style="fill:url(#pattern0);" mask="url(#mask0)"/><pattern id="pattern0"/><mask id="mask0"/>)x",
       "references before their definitions"},
      {R"x(<symbol id="glyph0-1"/><symbol id="glyph0-0"/><use xlink:href="#glyph0-0"/>)x",
       R"x(<symbol id="glyph0"/><symbol id="glyph1"/><use xlink:href="#glyph1"/>)x", "compound numbers"},
      {R"x(<mask id="alpha"/><g mask="url(#alpha)"/>)x", R"x(<mask id="alpha"/><g mask="url(#alpha)"/>)x",
       "names without numbers stay"},
      {R"x(<image xlink:href="data:image/png;base64,AAAA"/><g id="clip9)x",
       R"x(<image xlink:href="data:image/png;base64,AAAA"/><g id="clip9)x",
       "embedded data and an unterminated id are left alone"},
      {"", "", "an empty document"},
  };
  // Counting starts afresh with each call: image39 and, in the next case, image12 both become
  // image0.
  for (const Case& c : cases) EXPECT_EQ(numberSvgIdsPerDocument(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace qor::gfx
