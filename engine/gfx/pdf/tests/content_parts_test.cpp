// A long content stream parted between the lines of its outlines and
// compressed side by side.
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "engine/gfx/pdf/content_parts.h"

namespace qor::gfx {
namespace {

std::string inflated(const ZlibStream& stream, std::size_t size) {
  std::string out(size + 1, '\0');
  uLongf length = uLongf(out.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length, stream.bytes.get(), uLong(stream.size)), Z_OK);
  out.resize(length);
  return out;
}

// Seeded streams of lines, some of them in partable ranges: each cut lies
// right after a line break inside one, in order, every part holds at least
// the least part, there are no more parts than asked for, and the parts'
// streams inflate to the data one after another.
TEST(ContentPartsTest, CutsFallAfterPartableLinesAndThePartsInflateToTheData) {
  std::mt19937 random(136);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::string data;
    std::vector<PartableRange> partable;
    const int lines = 1 + int(random() % 4000);
    for (int i = 0; i < lines; ++i) {
      const bool ours = random() % 3 != 0;
      const std::size_t begin = data.size();
      const int numbers = 1 + int(random() % 6);
      for (int k = 0; k < numbers; ++k) data += std::to_string(random() % 100000) + ' ';
      // A string with a line break in it where the range is not ours.
      data += ours ? "l\n" : "(a\nb) Tj\n";
      if (!ours) continue;
      if (!partable.empty() && partable.back().second == begin) {
        partable.back().second = data.size();
      } else {
        partable.emplace_back(begin, data.size());
      }
    }
    const std::size_t parts = 1 + random() % 5;
    const std::size_t least = 1 + random() % 20000;
    const std::vector<std::size_t> cuts = contentCuts(data, partable, parts, least);
    EXPECT_LT(cuts.size(), std::max<std::size_t>(parts, 1));
    std::size_t previous = 0;
    for (const std::size_t cut : cuts) {
      EXPECT_GE(cut - previous, least);
      ASSERT_GT(cut, 0u);
      EXPECT_EQ(data[cut - 1], '\n');
      bool inside = false;
      for (const auto& [begin, end] : partable) inside = inside || (cut > begin && cut <= end);
      EXPECT_TRUE(inside) << cut;
      previous = cut;
    }
    EXPECT_GE(data.size() - previous, cuts.empty() ? 0 : least);
    const std::vector<ZlibStream> streams = compressedParts(data, cuts, 1);
    ASSERT_EQ(streams.size(), cuts.size() + 1);
    std::string joined;
    for (std::size_t k = 0; k < streams.size(); ++k) {
      const std::size_t begin = k == 0 ? 0 : cuts[k - 1];
      const std::size_t end = k < cuts.size() ? cuts[k] : data.size();
      joined += inflated(streams[k], end - begin);
    }
    EXPECT_EQ(joined, data);
  }
}

// A stream parted where it can be and where it cannot.
TEST(ContentPartsTest, PartsOnlyWhereTheDataAndItsRangesAllowIt) {
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "12.5 7 l\n";
  const std::size_t size = lines.size();
  const struct {
    const char* what;
    std::vector<PartableRange> partable;
    std::size_t parts, least, cuts;
  } cases[] = {
      {"all partable, in four", {{0, size}}, 4, 100, 3},
      {"too small to part", {{0, size}}, 4, size / 2 + 1, 0},
      {"two parts of at least half", {{0, size}}, 4, size / 2, 1},
      {"one part asked for", {{0, size}}, 1, 100, 0},
      {"nothing partable", {}, 4, 100, 0},
      {"partable only at the start", {{0, 900}}, 4, 100, 0},
      {"a range past the data", {{0, size * 2}}, 3, 100, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(contentCuts(lines, c.partable, c.parts, c.least).size(), c.cuts) << c.what;
  }
}

}  // namespace
}  // namespace qor::gfx
