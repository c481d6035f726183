// Typefaces by font URI, with variation fragments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gfx/text/typeface.h"
#include "engine/resources/media_cache_eviction.h"
#include "engine/resources/tests/media_test_support.h"

namespace qor::compute {
namespace {

using resource::ResourceLifetime;
using testing::MediaServices;

constexpr const char* kVariableFont = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
constexpr auto kTypefaceReferenced = ResourceLifetime::Referenced;

std::vector<std::uint8_t> readFile(const char* path) {
  // Read in one call: a stream iterator's copy costs this build a call a byte.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::vector<std::uint8_t> bytes(std::size_t(std::filesystem::file_size(path)));
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(in.gcount()));
  return bytes;
}

float axisValue(const gfx::Typeface& face, std::uint32_t tag) {
  for (const auto& c : face.position()) {
    if (c.axis == tag) return c.value;
  }
  return -1;
}

TEST(FontUriTest, OnlyWholeWeightsInStepsOfAHundredAndIntegerItalicsCount) {
  struct Case {
    const char* uri;
    const char* file;
    std::optional<int> weight;
    std::optional<bool> italic;
  };
  const Case cases[] = {
      {"https://x/F.ttf", "https://x/F.ttf", {}, {}},
      {"F.ttf#wght=700&ital=1", "F.ttf", 700, true},
      {"F.ttf#ital=0&wght=100", "F.ttf", 100, false},
      {"F.ttf#wght=450", "F.ttf", {}, {}},
      {"F.ttf#wght=1000&ital=x", "F.ttf", {}, {}},
      {"F.ttf#wght=700.0&ital=-3", "F.ttf", {}, true},
      {"F.ttf#opsz=12&wght=900#more", "F.ttf", {}, {}},
      {"F.ttf#", "F.ttf", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const FontUriParts parts = splitFontUri(c.uri);
    EXPECT_EQ(parts.fileUri, c.file);
    EXPECT_EQ(parts.weight, c.weight);
    EXPECT_EQ(parts.italic, c.italic);
  }
}

// The typeface cache is keyed by the whole URI and the registry by the file part, so the four URIs
// asked for here give four typeface entries but one resource.
TEST(TypefaceCacheTest, VariationsOfOneFileShareItsLoadButGetEntriesOfTheirOwn) {
  MediaServices env;
  const auto bytes = readFile(kVariableFont);
  ASSERT_FALSE(bytes.empty()) << "the font packages of scripts/setup.sh are missing";
  env.putReady("mem://Inter.ttf", bytes, types::MimeType::None);
  const std::uint32_t wght = gfx::fontTag('w', 'g', 'h', 't');

  const auto bold = getTypeface(env.services, "mem://Inter.ttf#wght=700&ital=1", kTypefaceReferenced);
  const auto regular = getTypeface(env.services, "mem://Inter.ttf#wght=400", kTypefaceReferenced);
  const auto odd = getTypeface(env.services, "mem://Inter.ttf#wght=450", kTypefaceReferenced);
  ASSERT_TRUE(bold && regular && odd);
  EXPECT_EQ(axisValue(*bold, wght), 700.0f);
  EXPECT_EQ(axisValue(*regular, wght), 400.0f);
  // 450 is no weight the fragment may name: the file's default instance.
  const auto plain = getTypeface(env.services, "mem://Inter.ttf", kTypefaceReferenced);
  ASSERT_TRUE(plain);
  // Compared with the plain file's weight rather than a number, so the test does not depend on the
  // font's default.
  EXPECT_EQ(axisValue(*odd, wght), axisValue(*plain, wght));
  EXPECT_EQ(env.typefaces->size(), 4u);
  EXPECT_EQ(env.registry->entries().size(), 1u);  // the file, loaded once

  // Evicting the file leaves its variations, which keep its bytes.
  env.registry->removeResource("mem://Inter.ttf");
  // Given the file's own URI; entries with a fragment have other keys and stay.
  evictMediaCaches(env.services, "mem://Inter.ttf");
  EXPECT_TRUE(env.typefaces->contains("mem://Inter.ttf#wght=700&ital=1"));
  EXPECT_FALSE(env.typefaces->contains("mem://Inter.ttf"));
  // The same pointer as before: with the file gone from the registry, only a cache hit can give
  // it.
  EXPECT_EQ(getTypeface(env.services, "mem://Inter.ttf#wght=700&ital=1", kTypefaceReferenced), bold);
  // Reading a glyph's outline shows that the typeface still has usable font data after the
  // eviction.
  EXPECT_FALSE(bold->glyphPath(bold->glyphForChar(U'H'), 20).isEmpty());
}

// A null cached for a file still loading would hide the font later, since further calls would
// answer from that entry. So getTypeface stores nothing until the file is ready, and the same URI
// succeeds once it is.
TEST(TypefaceCacheTest, NothingIsCachedWhileTheFileLoadsOrForABlankUri) {
  MediaServices env;
  EXPECT_FALSE(getTypeface(env.services, " \t", kTypefaceReferenced));
  // A blank URI returns before the registry is asked, so no resource is made for it.
  EXPECT_TRUE(env.registry->entries().empty());

  env.putPending("mem://late.ttf");
  EXPECT_FALSE(getTypeface(env.services, "mem://late.ttf#wght=700", kTypefaceReferenced));
  EXPECT_EQ(env.typefaces->size(), 0u);
  env.putReady("mem://late.ttf", readFile(kVariableFont), types::MimeType::None);
  EXPECT_TRUE(getTypeface(env.services, "mem://late.ttf#wght=700", kTypefaceReferenced));
  EXPECT_EQ(env.typefaces->size(), 1u);
}

// Unlike a pending file, ready bytes that cannot be parsed will not turn into a font by waiting,
// so the null is stored and the parse is not repeated.
TEST(TypefaceCacheTest, BytesThatMakeNoTypefaceAreCachedAsNull) {
  MediaServices env;
  env.putReady("mem://bad.ttf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}, types::MimeType::None);
  EXPECT_FALSE(getTypeface(env.services, "mem://bad.ttf", kTypefaceReferenced));
  ASSERT_TRUE(env.typefaces->contains("mem://bad.ttf"));
  // The second call answers from the cache without the resource.
  env.registry->removeResource("mem://bad.ttf");
  EXPECT_FALSE(getTypeface(env.services, "mem://bad.ttf", kTypefaceReferenced));
  EXPECT_EQ(env.registry->findResource("mem://bad.ttf"), nullptr);
}

}  // namespace
}  // namespace qor::compute
