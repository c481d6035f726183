/*
 * Runs whole texts through the MIME detector and checks that an SVG root is found behind a byte
 * order mark, declarations, comments and a doctype, and that near misses stay Unknown.
 */
#include "engine/resources/mime_sniffing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace qor::utils {
namespace {

using types::MimeType;

// Copies exactly text.size() bytes without a terminator, so the detector has only the size to tell
// it where the text ends.
MimeType sniff(const std::string& text) {
  auto bytes = std::make_unique<std::byte[]>(text.size());
  std::memcpy(bytes.get(), text.data(), text.size());
  return detectMimeType(types::Data(std::move(bytes), std::uint32_t(text.size())));
}

// The two long comments bracket the scanned start: a root behind 5000 filler characters is found,
// one behind 70000 is not. The doctype hides a > in quotes and a ] in a comment, neither of which
// may end it.
TEST(MimeSniffingTest, FindsTheSvgRootPastThePrologue) {
  const std::string root = R"(<svg xmlns="http://www.w3.org/2000/svg"/>)";
  const std::string comment = "<!--" + std::string(5000, 'x') + "-->";
  struct Case {
    std::string text;
    MimeType type;
  } cases[] = {
      {root, MimeType::ImageSvg},
      {"\xEF\xBB\xBF \n" + root, MimeType::ImageSvg},
      {R"(<?xml version="1.0"?>)" + comment + "\n" + root, MimeType::ImageSvg},
      {R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "a>b" [<!ENTITY ns "x>y"><!-- ] -->]>)" + root,
       MimeType::ImageSvg},
      {R"(<?xml-stylesheet href="a.css"?><!-- a --><!-- b -->)" + root, MimeType::ImageSvg},
      {R"(<svg:svg xmlns:svg="http://www.w3.org/2000/svg"/>)", MimeType::ImageSvg},
      {"<svg>", MimeType::ImageSvg},
      // Not an svg root, a prologue that does not end, or a root beyond the
      // scanned start.
      {"<svgx/>", MimeType::Unknown},
      {R"(<?xml version="1.0"?><html><svg/></html>)", MimeType::Unknown},
      {"<!-- " + root, MimeType::Unknown},
      {"<!--" + std::string(70000, 'x') + "-->" + root, MimeType::Unknown},
      {"plain text", MimeType::Unknown},
  };
  // The label is cut because one of the texts is over 70000 characters long.
  for (const Case& c : cases) EXPECT_EQ(sniff(c.text), c.type) << c.text.substr(0, 120);
}

}  // namespace
}  // namespace qor::utils
