#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/pdf/document_colors.h"
#include "engine/gfx/cairo/document_writer.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/pdf/document_colors_writing.h"
#include "engine/gfx/pdf/held_fill.h"
#include "engine/gfx/pdf/tests/canonical.h"

namespace qor::gfx {
namespace {

SpotColorInfo spot(const std::string& name, Color4f shown, float tint, bool overprint = false) {
  SpotColorInfo info;
  info.name = name;
  info.color = shown;
  info.rgb = {shown.r, shown.g, shown.b};
  info.tint = tint;
  info.flag2 = overprint;
  return info;
}

SpotColorInfo process(std::array<float, 4> cmyk, bool overprint = false) {
  SpotColorInfo info;
  info.isProcessColor = true;
  info.hasCMYK = true;
  info.cmyk = cmyk;
  info.color = {(1 - cmyk[0]) * (1 - cmyk[3]), (1 - cmyk[1]) * (1 - cmyk[3]), (1 - cmyk[2]) * (1 - cmyk[3]), 1};
  info.flag2 = overprint;
  return info;
}

// A channel as a colour operator prints it (six places, more below 0.1).
double printed(float v) {
  char text[32];
  std::snprintf(text, sizeof text, v >= 0.1f ? "%.6f" : "%.9f", double(v));
  return std::strtod(text, nullptr);
}

const DocumentColors::Entry* findPrinted(const DocumentColors& colors, const Color4f& c) {
  return colors.find(printed(c.r), printed(c.g), printed(c.b));
}

TEST(DocumentColorsTest, KeysLookLikeTheirColoursAndNameOneRecordEach) {
  DocumentColors colors;
  const std::vector<Color4f> shown{{0, 0, 0, 1}, {1, 1, 1, 1}, {0.5f, 0.25f, 0.75f, 1}, {0.0999f, 0.9996f, 0.3f, 0.5f}};
  std::vector<Color4f> keys;
  for (const Color4f& c : shown) {
    const Color4f key = colors.keyOf(spot("Ink", c, 1.0f));
    for (const auto& [k, v] : {std::pair{key.r, c.r}, {key.g, c.g}, {key.b, c.b}}) {
      EXPECT_LE(std::abs(k - v), 1.0f / 255.0f) << k << " for " << v;
    }
    EXPECT_EQ(key.a, c.a);
    keys.push_back(key);
  }
  // The same record has the same key; another tint or overprint another.
  EXPECT_EQ(colors.keyOf(spot("Ink", shown[2], 1.0f)), keys[2]);
  EXPECT_NE(colors.keyOf(spot("Ink", shown[2], 1.0f, true)), keys[2]);
  EXPECT_NE(colors.keyOf(spot("Ink", shown[2], 0.5f)), keys[2]);
  ASSERT_EQ(colors.entries().size(), 6u);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto* entry = findPrinted(colors, keys[i]);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->info.color, shown[i]);
  }
  EXPECT_EQ(findPrinted(colors, shown[2]), nullptr);
}

// Many colours near one look: each record its own key, found again from
// its printed operands.
TEST(DocumentColorsTest, ManyRecordsKeepKeysOfTheirOwn) {
  DocumentColors colors;
  std::vector<Color4f> keys;
  for (int i = 0; i < 20000; ++i) {
    keys.push_back(colors.keyOf(process({0.5f, 0.5f, 0.5f, float(i) / 20000.0f})));
  }
  for (int i = 0; i < 20000; ++i) {
    const auto* entry = findPrinted(colors, keys[std::size_t(i)]);
    ASSERT_NE(entry, nullptr) << i;
    ASSERT_EQ(entry->info.cmyk[3], float(i) / 20000.0f) << i;
  }
}

TEST(DocumentColorsTest, PlainColoursAndKeysStayApart) {
  DocumentColors colors;
  // A plain colour on the grid of keys taken first: no key prints as it.
  const Color4f early{0.5f, 0.25f, 0.75f, 1};
  EXPECT_EQ(colors.plain(early), early);
  const Color4f key = colors.keyOf(spot("Ink", Color4f{0.5f, 0.25f, 0.75f, 1}, 1.0f));
  EXPECT_NE(findPrinted(colors, early), findPrinted(colors, key));
  EXPECT_EQ(findPrinted(colors, early), nullptr);
  // A plain colour printed like a key is moved off it, by far less than a
  // level of 1/255; the key itself stays.
  EXPECT_EQ(colors.plain(key), key);
  const Color4f nearKey{key.r + 1e-7f, key.g, key.b, 1};
  const Color4f moved = colors.plain(nearKey);
  EXPECT_NE(moved, nearKey);
  EXPECT_LE(std::abs(moved.r - nearKey.r), 1e-5f);
  EXPECT_EQ(findPrinted(colors, moved), nullptr);
}

// The text of every page's content stream, uncompressed.
std::vector<std::string> pageContents(const std::vector<std::uint8_t>& bytes, QPDF& pdf) {
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::string> out;
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    std::string text;
    for (auto& stream : page.getPageContents()) {
      auto data = stream.getStreamData();
      text.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
    out.push_back(text);
  }
  return out;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A written document read back: its bytes, which `pdf` reads from as long
// as it lives, and the text of its pages' content streams.
struct ReadBack {
  std::vector<std::uint8_t> bytes;
  QPDF pdf;
  std::vector<std::string> contents;
};

// Closes `doc` and reads it back into `out`, which has `pages` pages.
void closeAndRead(DocumentWriter& doc, std::size_t pages, ReadBack& out) {
  auto bytes = doc.close();
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  out.bytes = std::move(*bytes);
  out.contents = pageContents(out.bytes, out.pdf);
  ASSERT_EQ(out.contents.size(), pages);
}

// A page with a spot fill, a spot stroke that overprints, a process colour
// inside a translucent layer (a group of its own) and plain RGB: the key
// colours' operators become the inks', the plain colour stays RGB.
TEST(DocumentColorsTest, WrittenPagesPrintTheirInks) {
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  Canvas* page = doc->beginPage(100, 100);
  ASSERT_TRUE(page);
  DocumentColors* colors = page->documentColors();
  ASSERT_NE(colors, nullptr);
  page->drawRect({0, 0, 40, 40}, Paint(colors->keyOf(spot("Gold Leaf", {0.9f, 0.7f, 0.1f, 1}, 0.5f))));
  Paint stroke(colors->keyOf(spot("Gold Leaf", {0.9f, 0.7f, 0.1f, 1}, 1.0f, true)));
  stroke.setStyle(Paint::Style::Stroke);
  stroke.setStrokeWidth(3);
  page->drawRect({50, 0, 90, 40}, stroke);
  page->saveLayerAlpha(nullptr, 128);
  page->drawRect({0, 50, 40, 90}, Paint(colors->keyOf(process({0.1f, 0.2f, 0.3f, 0.4f}))));
  page->restore();
  page->drawRect({50, 50, 90, 90}, Paint(Color4f{0.25f, 0.5f, 0.75f, 1}));
  doc->endPage();
  ReadBack read;
  ASSERT_NO_FATAL_FAILURE(closeAndRead(*doc, 1, read));
  QPDF& pdf = read.pdf;
  const std::string& page1 = read.contents[0];
  EXPECT_TRUE(contains(page1, "/Ink0 cs 0.5 scn")) << page1;
  EXPECT_TRUE(contains(page1, "/Ink0 CS 1 SCN")) << page1;
  EXPECT_TRUE(contains(page1, "0.25 0.5 0.75 rg")) << page1;
  // The stroke overprints; the fill before it and the plain fill after it
  // do not.
  const std::size_t on = page1.find("/Op01 gs");
  ASSERT_NE(on, std::string::npos) << page1;
  EXPECT_LT(on, page1.find("/Ink0 CS"));
  EXPECT_GT(page1.find("/Op00 gs", on), on) << page1;
  auto resources = QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle().getKey("/Resources");
  auto space = resources.getKey("/ColorSpace").getKey("/Ink0");
  ASSERT_TRUE(space.isArray());
  EXPECT_EQ(space.unparseResolved(),
            "[ /Separation /Gold#20Leaf /DeviceRGB << /C0 [ 1 1 1 ] /C1 [ 0.9 0.7 0.1 ] /Domain [ 0 1 ] /FunctionType 2 /N 1 >> ]");
  auto overprint = resources.getKey("/ExtGState").getKey("/Op01");
  EXPECT_TRUE(overprint.getKey("/OP").getBoolValue());
  EXPECT_FALSE(overprint.getKey("/op").getBoolValue());
  EXPECT_EQ(overprint.getKey("/OPM").getIntValue(), 1);

  // The process colour is in the layer's group.
  bool processColour = false;
  for (auto& object : pdf.getAllObjects()) {
    if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Form")) continue;
    auto data = object.getStreamData();
    processColour = processColour || contains(std::string(reinterpret_cast<const char*>(data->getBuffer()),
                                                          data->getSize()),
                                              "0.1 0.2 0.3 0.4 k");
  }
  EXPECT_TRUE(processColour);
}

// An underlayer's ink, white on screen, over the artwork of two pages: an
// opaque one and one with a translucent layer, in RGB only. Its fill
// multiplies (the blend mode set for it alone, the normal one again for
// what follows it), the groups keep Cairo's DeviceRGB where the artwork
// blends, and the opaque page, which blends nothing but the underlayer,
// has no group (a separating reader paints it in the device's colours, as
// without the underlayer).
TEST(DocumentColorsTest, AnUnderlayerMultipliesAloneAndLeavesTheGroupsAsTheyAre) {
  SpotColorInfo white = spot("White", {1, 1, 1, 1}, 1.0f);
  white.underlayer = true;
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  for (const bool translucent : {false, true}) {
    Canvas* page = doc->beginPage(100, 100);
    ASSERT_TRUE(page);
    DocumentColors* colors = page->documentColors();
    page->drawRect({0, 0, 40, 40}, Paint(Color4f{0.9f, 0.3f, 0.1f, 1}));
    if (translucent) {
      page->saveLayerAlpha(nullptr, 128);
      page->drawRect({50, 0, 90, 40}, Paint(Color4f{0.2f, 0.5f, 0.8f, 1}));
      page->restore();
    }
    page->drawRect({0, 0, 90, 90}, Paint(colors->keyOf(white)));
    page->drawRect({50, 50, 90, 90}, Paint(Color4f{0.25f, 0.5f, 0.75f, 1}));
    doc->endPage();
  }
  ReadBack read;
  ASSERT_NO_FATAL_FAILURE(closeAndRead(*doc, 2, read));
  QPDF& pdf = read.pdf;
  const std::vector<std::string>& contents = read.contents;
  auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& text = contents[i];
    const std::size_t ink = text.find("/Ink0 cs 1 scn");
    ASSERT_NE(ink, std::string::npos) << text;
    const std::size_t multiply = text.rfind(" gs", ink);
    const std::size_t after = text.find("0.25 0.5 0.75 rg");
    ASSERT_NE(after, std::string::npos) << text;
    auto states = pages[i].getObjectHandle().getKey("/Resources").getKey("/ExtGState");
    const auto blendOf = [&](std::size_t end) {
      const std::size_t name = text.rfind('/', end);
      return states.getKey(text.substr(name, end - name)).getKey("/BM").getName();
    };
    EXPECT_EQ(blendOf(multiply), "/Multiply") << text;
    const std::size_t normal = text.find(" gs", ink);
    ASSERT_LT(normal, after) << text;
    EXPECT_EQ(blendOf(normal), "/Normal") << text;
    auto group = pages[i].getObjectHandle().getKey("/Group");
    if (i == 0) {
      EXPECT_TRUE(group.isNull()) << group.unparseResolved();
    } else {
      ASSERT_TRUE(group.isDictionary());
      EXPECT_EQ(group.getKey("/CS").getName(), "/DeviceRGB");
    }
  }
  for (auto& object : pdf.getAllObjects()) {
    if (!object.isStream() || !object.getDict().getKey("/Group").isDictionary()) continue;
    EXPECT_EQ(object.getDict().getKey("/Group").getKey("/CS").getName(), "/DeviceRGB");
  }
}


// Every content stream's text, uncompressed: the pages' and the forms'.
std::vector<std::string> contentStreams(QPDF& pdf) {
  std::vector<std::string> out;
  for (auto& object : pdf.getAllObjects()) {
    if (!object.isStream()) continue;
    auto dict = object.getDict();
    if (dict.getKey("/Subtype").isNameAndEquals("/Image") || dict.getKey("/Length1").isInteger()) continue;
    auto data = object.getStreamData();
    out.emplace_back(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  }
  return out;
}

// Pages with and without key colours, some of them inside translucent
// layers (groups of their own): no colour operator of a key colour is left
// anywhere (the streams that carry none are passed over), and the same
// drawing gives the same bytes.
TEST(DocumentColorsTest, SeededDocumentsLeaveNoKeyColourBehind) {
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    const auto write = [seed](std::vector<Color4f>& keys) {
      std::mt19937 random(seed);
      auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
      const int pages = 1 + int(random() % 4);
      for (int p = 0; p < pages; ++p) {
        Canvas* page = doc->beginPage(100, 100);
        DocumentColors* colors = page->documentColors();
        // Pages of strokes only and of fills only.
        const bool strokes = random() % 2;
        const int draws = int(random() % 6);
        for (int d = 0; d < draws; ++d) {
          const float v = float(random() % 1000) / 1000.0f;
          const bool layer = random() % 3 == 0;
          if (layer) page->saveLayerAlpha(nullptr, 128);
          Color4f color{v, 1.0f - v, 0.5f, 1.0f};
          switch (random() % 3) {
            case 0: color = colors->keyOf(spot("Ink " + std::to_string(random() % 3), color, 1.0f, random() % 2));
                    keys.push_back(color); break;
            case 1: color = colors->keyOf(process({v, 0.1f, 0.2f, 0.3f}, random() % 2)); keys.push_back(color); break;
            default: color = colors->plain(color); break;
          }
          Paint paint(color);
          if (strokes) {
            paint.setStyle(Paint::Style::Stroke);
            paint.setStrokeWidth(2);
          }
          page->drawRect({float(d * 10), 10, float(d * 10 + 8), 90}, paint);
          if (layer) page->restore();
        }
        doc->endPage();
      }
      auto bytes = doc->close();
      EXPECT_TRUE(bytes.has_value());
      return bytes.value_or(std::vector<std::uint8_t>{});
    };
    std::vector<Color4f> keys;
    const auto bytes = write(keys);
    std::vector<Color4f> again;
    EXPECT_EQ(write(again), bytes) << "seed " << seed;
    QPDF pdf;
    pageContents(bytes, pdf);
    for (const std::string& stream : contentStreams(pdf)) {
      for (const Color4f& key : keys) {
        for (const char* op : {"rg", "RG"}) {
          char text[128];
          std::snprintf(text, sizeof text, "%g %g %g %s", printed(key.r), printed(key.g), printed(key.b), op);
          EXPECT_FALSE(contains(stream, text)) << "seed " << seed << ": " << text << " in " << stream;
        }
      }
    }
  }
}

// A document of Cairo's drawn in the key colours of `colors` (the writer's
// own have none, so that it leaves them for the test's rewrite): pages of
// fills and strokes in spot and process colours, some overprinting, and
// plain colours, some inside translucent layers (forms).
std::vector<std::uint8_t> keyedDocument(std::uint32_t seed, DocumentColors& colors) {
  std::mt19937 random(seed);
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  for (int p = 0; p < 1 + int(random() % 3); ++p) {
    Canvas* page = doc->beginPage(100, 100);
    for (int d = 0; d < 1 + int(random() % 6); ++d) {
      const float v = float(random() % 1000) / 1000.0f;
      const bool layer = random() % 3 == 0;
      if (layer) page->saveLayerAlpha(nullptr, 128);
      Color4f color{v, 1.0f - v, 0.5f, 1.0f};
      switch (random() % 3) {
        case 0: color = colors.keyOf(spot("Ink " + std::to_string(random() % 3), color, 0.5f, random() % 2)); break;
        case 1: color = colors.keyOf(process({v, 0.1f, 0.2f, 0.3f}, random() % 2)); break;
        default: color = colors.plain(color); break;
      }
      Paint paint(color);
      if (random() % 2) {
        paint.setStyle(Paint::Style::Stroke);
        paint.setStrokeWidth(2);
      }
      page->drawRect({float(d * 10), 10, float(d * 10 + 8), 90}, paint);
      if (layer) page->restore();
    }
    doc->endPage();
  }
  auto bytes = doc->close();
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// The document as qpdf writes it: its objects in object streams, or its
// pages' contents arrays of their stream and an empty one.
std::vector<std::uint8_t> relaidOut(const std::vector<std::uint8_t>& bytes, bool arrays) {
  QPDF pdf;
  pdf.processMemoryFile("document", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    if (arrays) page.addPageContents(QPDFObjectHandle::newStream(&pdf, ""), false);
  }
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.setObjectStreamMode(arrays ? qpdf_o_disable : qpdf_o_generate);
  writer.write();
  const auto data = writer.getBufferSharedPointer();
  return std::vector<std::uint8_t>(data->getBuffer(), data->getBuffer() + data->getSize());
}

// The rewrite reads Cairo's files as they are and others once qpdf has
// written them in Cairo's layout: a file whose objects lie in object
// streams becomes the document Cairo's own file does, and a page of
// several content streams one of a single stream that holds them all.
TEST(DocumentColorsTest, FilesOfOtherLayoutsPrintTheSameInks) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    DocumentColors colors;
    const std::vector<std::uint8_t> cairo = keyedDocument(seed, colors);
    const auto direct = writeDocumentColors(cairo, colors);
    ASSERT_TRUE(direct.has_value()) << direct.error();
    const std::string expected = testing::canonicalOf(*direct);
    EXPECT_NE(expected, testing::canonicalOf(cairo)) << "seed " << seed;
    const auto streams = writeDocumentColors(relaidOut(cairo, false), colors);
    ASSERT_TRUE(streams.has_value()) << streams.error();
    EXPECT_EQ(testing::canonicalOf(*streams), expected) << "seed " << seed;

    const auto arrays = writeDocumentColors(relaidOut(cairo, true), colors);
    ASSERT_TRUE(arrays.has_value()) << arrays.error();
    QPDF inked;
    QPDF joined;
    const std::vector<std::string> pages = pageContents(*direct, inked);
    const std::vector<std::string> joinedPages = pageContents(*arrays, joined);
    ASSERT_EQ(joinedPages.size(), pages.size());
    // A page without key colours of its own keeps its streams.
    QPDF drawn;
    const std::vector<std::string> cairoPages = pageContents(cairo, drawn);
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const bool single = QPDFPageDocumentHelper(joined).getAllPages()[p].getPageContents().size() == 1;
      EXPECT_EQ(single, pages[p] != cairoPages[p]) << "seed " << seed << ", page " << p;
      EXPECT_EQ(joinedPages[p], single ? pages[p] + "\n" : pages[p]) << "seed " << seed << ", page " << p;
    }
  }
}

// The contours of the first fill in the ink's colour after `ink`: its
// points in the space where the ink was set (through the spaces that "cm"
// sets after it), each contour without the line Cairo may draw back to its
// start and without lone moves;
// `rule` gets the fill operator.
std::vector<std::vector<glm::dvec2>> inkContours(const std::string& text, std::string& rule) {
  std::vector<std::vector<glm::dvec2>> out;
  // x' = m[0] x + m[2] y + m[4], y' = m[1] x + m[3] y + m[5].
  std::array<double, 6> m{1, 0, 0, 1, 0, 0};
  const std::size_t ink = text.find("/Ink0 cs 1 scn");
  if (ink == std::string::npos) return out;
  std::vector<double> numbers;
  std::size_t at = ink + 14;
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    const std::string token = text.substr(at, end - at);
    at = end;
    if (token == "f" || token == "f*") {
      rule = token;
      if (!out.empty() && out.back().size() < 2) out.pop_back();
      break;
    }
    // A lone move (Cairo may start one where a contour closes).
    if (token == "m" && !out.empty() && out.back().size() < 2) out.pop_back();
    if (token == "m") out.emplace_back();
    if ((token == "m" || token == "l") && numbers.size() >= 2 && !out.empty()) {
      const double x = numbers[numbers.size() - 2];
      const double y = numbers.back();
      out.back().push_back({m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]});
    }
    if (token == "cm" && numbers.size() >= 6) {
      const double* n = &numbers[numbers.size() - 6];
      m = {n[0] * m[0] + n[1] * m[2], n[0] * m[1] + n[1] * m[3], n[2] * m[0] + n[3] * m[2],
           n[2] * m[1] + n[3] * m[3], n[4] * m[0] + n[5] * m[2] + m[4], n[4] * m[1] + n[5] * m[3] + m[5]};
    }
    if (token == "h" && !out.empty() && out.back().size() > 1 &&
        glm::length(out.back().back() - out.back().front()) < 1e-9) {
      out.back().pop_back();
    }
    if (!token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' || token[0] == '.')) {
      numbers.push_back(std::strtod(token.c_str(), nullptr));
    } else {
      numbers.clear();
    }
  }
  return out;
}

// A closed star of `points` corners about `centre`, every other one at
// `inner` from it and the rest at `outer`.
Path starAround(glm::vec2 centre, int points, float inner, float outer) {
  Path star;
  for (int k = 0; k < points; ++k) {
    const float r = k % 2 ? inner : outer;
    const float a = float(k) * 3.14159265f / float(points / 2);
    const glm::vec2 p{centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
    if (k == 0) star.moveTo(p); else star.lineTo(p);
  }
  star.close();
  return star;
}

// How a page prints `outline` in the underlayer's ink: drawn as it is, or
// held (with `tolerance`, by the page's map or, `heldElsewhere`, by none)
// and drawn as its stand-in; after `backdrop` and inside a translucent
// layer where asked.
struct InkPrint {
  Matrix matrix;
  bool backdrop = false;
  bool layer = false;
  bool heldElsewhere = false;
  float tolerance = 0.0f;
};
struct PrintedInk {
  std::vector<std::vector<glm::dvec2>> contours;
  std::string rule;
  // The content stream that holds them.
  std::string text;
};
PrintedInk printInk(const Path& outline, const InkPrint& how, bool held) {
  SpotColorInfo white = spot("White", {1, 1, 1, 1}, 1.0f);
  white.underlayer = true;
  PrintedInk printed;
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  Canvas* page = doc->beginPage(300, 300);
  EXPECT_TRUE(page);
  if (page == nullptr) return printed;
  DocumentColors* colors = page->documentColors();
  if (how.backdrop) page->drawRect({0, 0, 40, 40}, Paint(Color4f{0.9f, 0.3f, 0.1f, 1}));
  if (how.layer) page->saveLayerAlpha(nullptr, 128);
  page->concat(how.matrix);
  if (held) {
    const Matrix toDevice = how.heldElsewhere ? Matrix() : page->getTotalMatrix();
    HeldFill fill = holdFill(outline, toDevice, how.tolerance);
    const Path standIn = standInOf(fill.bounds);
    const auto key = colors->keyOfHeldFill(white, std::move(fill));
    EXPECT_TRUE(key.has_value());
    if (!key) return printed;
    page->drawPath(standIn, Paint(*key));
  } else {
    page->drawPath(outline, Paint(colors->keyOf(white)));
  }
  if (how.layer) page->restore();
  doc->endPage();
  auto bytes = doc->close();
  EXPECT_TRUE(bytes.has_value()) << bytes.error();
  if (!bytes) return printed;
  QPDF pdf;
  pdf.processMemoryFile("held", reinterpret_cast<const char*>(bytes->data()), bytes->size());
  for (const std::string& text : contentStreams(pdf)) {
    std::string rule;
    auto contours = inkContours(text, rule);
    if (contours.empty()) continue;
    printed = {std::move(contours), rule, text};
  }
  return printed;
}

// A held fill prints the outline that Cairo prints for the same fill
// drawn as it is: on the page, turned, inside a translucent layer (a form
// of its own), and where its stand-in lies elsewhere than the canvas's map
// that it was held with says (it follows the stand-in); by its own fill
// rule.
TEST(DocumentColorsTest, AHeldFillPrintsTheOutlineCairoPrintsForIt) {
  Path outline = starAround({100.0f, 90.0f}, 14, 30.0f, 70.0f);
  outline.addRect({90, 80, 110, 100}, PathDirection::CounterClockwise);
  const struct {
    const char* what;
    Matrix matrix;
    bool layer;
    bool heldElsewhere;
    FillRule rule;
  } cases[] = {
      {"on the page", Matrix::translate(7.5f, 11.25f) * Matrix::scale(0.24f, 0.24f), false, false, FillRule::Winding},
      {"turned", Matrix::translate(150.0f, 20.0f) * Matrix::rotate(33.0f) * Matrix::scale(0.7f, 0.6f), false, false,
       FillRule::EvenOdd},
      {"in a layer", Matrix::translate(3.0f, 4.0f) * Matrix::scale(1.3f, 1.3f), true, false, FillRule::Winding},
      {"held elsewhere", Matrix::translate(20.0f, 30.0f), false, true, FillRule::Winding},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    outline.setFillRule(c.rule);
    std::vector<std::vector<glm::dvec2>> printed[2];
    std::string rules[2];
    for (const bool held : {false, true}) {
      PrintedInk ink = printInk(outline, {c.matrix, true, c.layer, c.heldElsewhere}, held);
      printed[held] = std::move(ink.contours);
      rules[held] = ink.rule;
    }
    EXPECT_EQ(rules[1], c.rule == FillRule::EvenOdd ? "f*" : "f");
    EXPECT_EQ(rules[0], rules[1]);
    ASSERT_EQ(printed[0].size(), 2u) << printed[0].size() << " " << printed[0].back().size();
    ASSERT_EQ(printed[1].size(), printed[0].size());
    // Cairo's own points and the held ones lie on the same grid of 1/256
    // of a point; a stand-in's corners are read as Cairo printed them.
    const double near = c.heldElsewhere ? 0.01 : 0.006;
    for (std::size_t k = 0; k < printed[0].size(); ++k) {
      ASSERT_EQ(printed[1][k].size(), printed[0][k].size()) << k;
      for (std::size_t i = 0; i < printed[0][k].size(); ++i) {
        EXPECT_NEAR(printed[1][k][i].x, printed[0][k][i].x, near) << k << " " << i;
        EXPECT_NEAR(printed[1][k][i].y, printed[0][k][i].y, near) << k << " " << i;
      }
    }
  }
}

// With a tolerance, a held fill's points go on the coarsest grid of 1/2^k
// of the stream's unit (k from 0 to 8) whose step takes at most half of it
// where the map shrinks the outline most: each printed point lies within a
// quarter of the tolerance (in the outline's units) of the point Cairo
// prints for it, along each axis, and the next coarser grid would have
// taken more than half of it.
TEST(DocumentColorsTest, AHeldFillWithATolerancePrintsItsPointsOnTheCoarsestGridWithinIt) {
  Path outline = starAround({100.0f, 90.0f}, 40, 31.3f, 70.7f);
  const struct {
    const char* what;
    Matrix matrix;
    float tolerance;
    // The grid's step, in the stream's units.
    double step;
  } cases[] = {
      {"none: Cairo's grid", Matrix::scale(0.24f, 0.24f), 0.0f, 1.0 / 256},
      {"a quarter pixel at 300 dpi", Matrix::translate(7.5f, 11.25f) * Matrix::scale(0.24f, 0.24f), 0.25f, 1.0 / 64},
      {"finer than Cairo's grid", Matrix::scale(0.24f, 0.24f), 0.001f, 1.0 / 256},
      {"turned and squeezed", Matrix::translate(150.0f, 20.0f) * Matrix::rotate(33.0f) * Matrix::scale(0.7f, 0.6f),
       0.25f, 1.0 / 16},
      {"a whole unit", Matrix::translate(3.0f, 4.0f), 5.0f, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<glm::dvec2>> printed[2];
    std::string frame;
    for (const bool held : {false, true}) {
      InkPrint how{c.matrix};
      how.tolerance = c.tolerance;
      PrintedInk ink = printInk(outline, how, held);
      printed[held] = std::move(ink.contours);
      const std::string& text = ink.text;
      const std::size_t q = text.find("\nq", text.find("/Ink0 cs 1 scn"));
      if (held && q != std::string::npos) frame = text.substr(q + 1, text.find('\n', q + 1) - q - 1);
    }
    char expected[64];
    std::snprintf(expected, sizeof expected, "q %.8g 0 0 %.8g 0 0 cm", c.step, c.step);
    EXPECT_EQ(frame, c.step == 1.0 ? std::string("q") : std::string(expected));
    ASSERT_EQ(printed[0].size(), 1u);
    ASSERT_EQ(printed[1].size(), 1u);
    ASSERT_EQ(printed[1][0].size(), printed[0][0].size());
    // The least a unit of the outline takes in the stream.
    const double least = c.matrix.hasPerspective() ? 0.0 : [&] {
      const glm::dvec2 x{c.matrix[Matrix::kScaleX], c.matrix[Matrix::kSkewY]};
      const glm::dvec2 y{c.matrix[Matrix::kSkewX], c.matrix[Matrix::kScaleY]};
      const double squares = glm::dot(x, x) + glm::dot(y, y);
      const double det = std::abs(x.x * y.y - x.y * y.x);
      return std::sqrt((squares - std::sqrt(squares * squares - 4.0 * det * det)) / 2.0);
    }();
    // No grid is finer than Cairo's.
    if (c.tolerance > 0.0f && c.step > 1.0 / 256) {
      EXPECT_LE(c.step, 0.5 * c.tolerance * least + 1e-12);
    }
    if (c.tolerance > 0.0f && c.step < 1.0) {
      EXPECT_GT(2.0 * c.step, 0.5 * c.tolerance * least);
    }
    // Cairo's own points lie within half a 256th of where they are.
    const double near = c.step / 2.0 + 0.5 / 256.0 + 1e-9;
    for (std::size_t i = 0; i < printed[0][0].size(); ++i) {
      EXPECT_NEAR(printed[1][0][i].x, printed[0][0][i].x, near) << i;
      EXPECT_NEAR(printed[1][0][i].y, printed[0][0][i].y, near) << i;
    }
  }
}

}  // namespace
}  // namespace qor::gfx
