/*
 * Runs small SVG fragments through writeSvgClipRulesOnClipPaths and compares the whole output
 * text. Where an element uses a clip path with the even-odd rule, the expected output repeats that
 * rule on the clipPath element it refers to.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/cairo/svg_clip_rules.h"

namespace qor::gfx {
namespace {

// SVG takes clip-rule from the shapes inside a clipPath, not from the element that refers to it.
// Set on the clipPath, the attribute is inherited by the shapes within.
TEST(SvgClipRulesTest, EvenOddClipPathsCarryTheirRule) {
  struct Case {
    std::string in, out, what;
  };
  // Definitions stand both before and after their uses, so a rule may have to be known before the
  // text that states it is reached.
  const Case cases[] = {
      {R"x(<clipPath id="clip1"><path d="M 0 0 Z"/></clipPath><g clip-path="url(#clip1)" clip-rule="evenodd"/>)x",
       R"x(<clipPath id="clip1" clip-rule="evenodd"><path d="M 0 0 Z"/></clipPath><g clip-path="url(#clip1)" clip-rule="evenodd"/>)x",
       "an even-odd clip"},
      {R"x(<clipPath id="clip1"><path/></clipPath><g clip-path="url(#clip1)" clip-rule="nonzero"/>)x",
       R"x(<clipPath id="clip1"><path/></clipPath><g clip-path="url(#clip1)" clip-rule="nonzero"/>)x",
       "a non-zero clip keeps the default"},
      {R"x(<clipPath id="clip1"><path/></clipPath><clipPath id="clip12"><path/></clipPath>)x"
       R"x(<g clip-path="url(#clip12)" clip-rule="evenodd"><g clip-path="url(#clip1)" clip-rule="nonzero"/></g>)x",
       R"x(<clipPath id="clip1"><path/></clipPath><clipPath id="clip12" clip-rule="evenodd"><path/></clipPath>)x"
       R"x(<g clip-path="url(#clip12)" clip-rule="evenodd"><g clip-path="url(#clip1)" clip-rule="nonzero"/></g>)x",
       "only the clip used with the even-odd rule, not one whose id begins alike"},
      {R"x(<g clip-path="url(#clip2)" clip-rule="evenodd"/><clipPath id="clip2"><rect/></clipPath>)x",
       R"x(<g clip-path="url(#clip2)" clip-rule="evenodd"/><clipPath id="clip2" clip-rule="evenodd"><rect/></clipPath>)x",
       "a use before its definition"},
      {R"x(<g clip-path="url(#clip3" clip-rule="evenodd"/><clipPath id="clip3)x",
       R"x(<g clip-path="url(#clip3" clip-rule="evenodd"/><clipPath id="clip3)x",
       "an unterminated reference and definition are left alone"},
      {"", "", "an empty document"},
  };
  for (const Case& c : cases) EXPECT_EQ(writeSvgClipRulesOnClipPaths(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace qor::gfx
