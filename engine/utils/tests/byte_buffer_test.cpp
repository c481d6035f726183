/*
 * Uses std::vector as the reference for ByteBuffer: each step picks one operation, and same then
 * compares sizes and bytes. A step builds on the content left by the one before, so every case
 * must leave buffer and model equal.
 */
#include "engine/utils/byte_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qor::utils {
namespace {

bool same(const ByteBuffer& buffer, const std::vector<std::uint8_t>& model) {
  return buffer.size() == model.size() && std::vector<std::uint8_t>(buffer.begin(), buffer.end()) == model;
}

// Seeded random edits of bytes to a few megabytes (past the size from which
// storage comes from kept blocks), applied alike to a std::vector: every
// operation leaves the same bytes, and copies and moves hold their own.
TEST(ByteBufferTest, EditsAsAVectorDoes) {
  // The fixed seed repeats the same sequence on each run, so a reported step number can be
  // reproduced.
  std::mt19937 random(5);
  std::vector<std::uint8_t> pool(std::size_t{3} << 20);
  for (auto& byte : pool) byte = std::uint8_t(random());
  ByteBuffer buffer;
  std::vector<std::uint8_t> model;
  for (int step = 0; step < 300; ++step) {
    // About one step in eight may draw a size up to 3 MiB; the others stay below 3000 bytes.
    const bool large = random() % 8 == 0;
    const std::size_t size = random() % (large ? pool.size() : 3000);
    // size is below pool.size(), so the divisor is at least 1 and first + size stays inside the
    // pool.
    const auto* first = pool.data() + random() % (pool.size() - size);
    const auto value = std::uint8_t(random());
    const int operation = int(random() % 8);
    switch (operation) {
      case 0:
        buffer.resize(size, value);
        model.resize(size, value);
        break;
      case 1: {
        // The + 1 lets the insertion point be the end as well.
        const std::size_t at = model.empty() ? 0 : random() % (model.size() + 1);
        buffer.insert(buffer.begin() + at, first, first + size);
        model.insert(model.begin() + std::ptrdiff_t(at), first, first + size);
        break;
      }
      case 2:
        buffer.assign(first, first + size);
        model.assign(first, first + size);
        break;
      case 3: {
        // Grown unset, then written by the caller.
        const std::size_t old = buffer.size();
        buffer.resizeUnset(old + size);
        std::copy(first, first + size, buffer.begin() + old);
        model.insert(model.end(), first, first + size);
        break;
      }
      case 4:
        // The model is left alone: reserving must not change the content, which the check after
        // the switch confirms.
        buffer.reserve(buffer.size() + size);
        EXPECT_GE(buffer.capacity(), buffer.size() + size);
        break;
      case 5: {
        ByteBuffer copy(buffer);
        // Overwriting the source shows whether the copy has its own bytes. Moving the copy back
        // restores the old content, so the model needs no edit.
        buffer.assign(size, value);
        EXPECT_TRUE(same(copy, model));
        buffer = std::move(copy);
        break;
      }
      case 6: {
        const ByteBuffer copy = buffer;
        ByteBuffer other{1, 2, 3};
        other = copy;
        EXPECT_TRUE(other == buffer);
        buffer.clear();
        model.clear();
        // buffer is empty by now, so the two are equal only if the copied content was empty too.
        EXPECT_EQ(other == buffer, copy.empty());
        buffer.swap(other);
        // The swap returned the old content to buffer, so the cleared model is refilled to match.
        model.assign(copy.begin(), copy.end());
        break;
      }
      default: {
        const std::string text(reinterpret_cast<const char*>(first), size);
        buffer.assign(text.begin(), text.end());
        model.assign(first, first + size);
      }
    }
    ASSERT_TRUE(same(buffer, model)) << "step " << step << " operation " << operation;
  }
}

}  // namespace
}  // namespace qor::utils
