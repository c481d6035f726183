#include "engine/types/kept_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "engine/utils/huge_page_blocks.h"
#include "engine/types/saved_text.h"

namespace qor::types {
namespace {

constexpr std::size_t kTextMiB = std::size_t{1} << 20;

// Writes `count` bytes of `from` at the text's end through room().
void appendText(KeptText& text, const char* from, std::size_t count) {
  const std::size_t at = text.size();
  std::memcpy(text.room(at + count) + at, from, count);
  text.resize(at + count);
}

// Seeded appends into texts of rooms from one byte up hold what a string
// they are appended to holds, across every growth of the block.
TEST(KeptTextTest, GrowingKeepsTheTextWritten) {
  for (const std::uint32_t seed : {1u, 7u, 2026u}) {
    std::mt19937 random(seed);
    for (const std::size_t reserve : {std::size_t{1}, std::size_t{4096}, 3 * kTextMiB}) {
      KeptText text(reserve);
      std::string expected;
      while (expected.size() < 2 * kTextMiB) {
        std::string piece(1 + random() % 100'000, '\0');
        for (char& c : piece) c = static_cast<char>(random());
        appendText(text, piece.data(), piece.size());
        expected += piece;
        ASSERT_LE(text.size(), text.reserved());
      }
      EXPECT_EQ(text.view(), expected) << "seed " << seed << " room " << reserve;
      EXPECT_EQ((SavedText{"", std::move(text)}.view()), expected);
    }
  }
}

#if defined(__linux__) && defined(MADV_FREE)

// A large text's block goes back to the kept blocks when the text goes,
// and the next text of that room writes into the same block.
TEST(KeptTextTest, TheNextTextOfItsRoomReusesAReleasedBlock) {
  utils::releaseKeptHugePageBlocks();
  const std::size_t room = 24 * kTextMiB + 12345;
  const char* first = nullptr;
  {
    KeptText text(room);
    first = text.data();
    appendText(text, "QOR1", 4);
    EXPECT_EQ(utils::keptHugePageBlocks(), 0u);
  }
  EXPECT_EQ(utils::keptHugePageBlocks(), 1u);
  KeptText next(room);
  EXPECT_EQ(next.data(), first);
  EXPECT_EQ(next.size(), 0u);
  EXPECT_EQ(utils::keptHugePageBlocks(), 0u);
  utils::releaseKeptHugePageBlocks();
}

// A block given up by detach() is released by its new owner only, once:
// the text left behind releases nothing, and a block taken back by adopt()
// is released with its text.
TEST(KeptTextTest, ADetachedBlockIsReleasedOnlyByItsOwner) {
  utils::releaseKeptHugePageBlocks();
  const std::size_t room = 16 * kTextMiB;
  KeptText text(room);
  appendText(text, "abc", 3);
  const std::size_t reserved = text.reserved();
  char* data = text.detach();
  EXPECT_FALSE(text.holdsBlock());
  EXPECT_EQ(text.size(), 0u);
  text = KeptText();
  EXPECT_EQ(utils::keptHugePageBlocks(), 0u);
  {
    const KeptText back = KeptText::adopt(data, 3, reserved);
    EXPECT_EQ(back.view(), "abc");
  }
  EXPECT_EQ(utils::keptHugePageBlocks(), 1u);
  KeptText again(room);
  char* second = again.detach();
  EXPECT_EQ(second, data);
  releaseKeptText(second, reserved);
  EXPECT_EQ(utils::keptHugePageBlocks(), 1u);
  utils::releaseKeptHugePageBlocks();
}

// A text taken as a string leaves no block behind and gives its block back.
TEST(KeptTextTest, ASavedTextTakenAsAStringReleasesItsBlock) {
  utils::releaseKeptHugePageBlocks();
  SavedText saved{"", KeptText(8 * kTextMiB)};
  appendText(saved.kept, "QOR1e30=", 8);
  ASSERT_TRUE(saved.inKeptBlock());
  EXPECT_EQ(std::move(saved).takeString(), "QOR1e30=");
  EXPECT_FALSE(saved.inKeptBlock());
  EXPECT_EQ(utils::keptHugePageBlocks(), 1u);
  SavedText plain{"text", KeptText()};
  EXPECT_EQ(plain.view(), "text");
  EXPECT_EQ(std::move(plain).takeString(), "text");
  utils::releaseKeptHugePageBlocks();
}

#endif

}  // namespace
}  // namespace qor::types
