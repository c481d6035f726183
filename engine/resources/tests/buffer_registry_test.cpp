/*
 * Drives a BufferRegistry through its public calls: bytes go in through writeBuffer callbacks and
 * come out through readBuffer callbacks or as shared snapshots from findBuffer. Two small helpers
 * wrap the callbacks, so that tests can compare whole buffers by value. Registries draw ids from
 * one common counter, so expected ids are worked out from one just created. The last test sets a
 * reader thread against a writer to show that a rewrite is seen whole or not at all.
 */
#include "engine/resources/buffer_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qor::resource {
namespace {

// Copies the bytes out, so the result stays valid after the callback returns. An unknown id never
// runs the callback and gives an empty result, just like an existing empty buffer; tests that must
// tell the two apart use findBuffer or a flag.
BufferBytes contents(const BufferRegistry& registry, std::uint32_t id) {
  BufferBytes seen;
  registry.readBuffer(id, [&](const BufferBytes& bytes) { seen = bytes; });
  return seen;
}

void fill(BufferRegistry& registry, std::uint32_t id, BufferBytes bytes) {
  registry.writeBuffer(id, [&](BufferBytes& target) { target = bytes; });
}

TEST(BufferRegistryTest, IdsCountUpAcrossRegistriesAndAreNeverReused) {
  BufferRegistry first;
  BufferRegistry second;
  const std::uint32_t a = first.createBuffer();
  EXPECT_GE(a, 1u);
  EXPECT_TRUE(first.destroyBuffer(a));
  const std::uint32_t b = second.createBuffer();
  const std::uint32_t c = first.createBuffer();
  // With a = 1 this expects b = 2 and c = 3: the other registry moves the same counter on, and
  // destroying a does not free its number.
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, a + 2);
}

TEST(BufferRegistryTest, WriteReadAndDestroy) {
  BufferRegistry registry;
  const std::uint32_t id = registry.createBuffer();
  EXPECT_TRUE(contents(registry, id).empty());
  fill(registry, id, {1, 2, 3});
  // The callback is given the current bytes: resize keeps 1, 2, 3 and appends 997 nines.
  registry.writeBuffer(id, [](BufferBytes& bytes) { bytes.resize(1000, 9); });  // grows
  const BufferBytes seen = contents(registry, id);
  ASSERT_EQ(seen.size(), 1000u);
  EXPECT_EQ(seen[2], 3);
  EXPECT_EQ(seen[999], 9);

  bool called = false;
  registry.readBuffer(id + 1000, [&](const BufferBytes&) { called = true; });
  registry.writeBuffer(id + 1000, [&](BufferBytes&) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(registry.findBuffer(id + 1000), nullptr);

  EXPECT_FALSE(registry.destroyBuffer(id + 1000));
  EXPECT_TRUE(registry.destroyBuffer(id));
  EXPECT_FALSE(registry.destroyBuffer(id));
  registry.readBuffer(id, [&](const BufferBytes&) { called = true; });
  EXPECT_FALSE(called);
}

TEST(BufferRegistryTest, SnapshotsOutliveRewritesAndRemoval) {
  BufferRegistry registry;
  const std::uint32_t id = registry.createBuffer();
  fill(registry, id, {1, 2, 3});
  auto held = registry.findBuffer(id);
  ASSERT_NE(held, nullptr);
  // The address is kept to show that the rewrite below fills other storage.
  const std::uint8_t* heldBytes = held->data();

  // A rewrite does not touch the bytes someone else holds.
  registry.writeBuffer(id, [](BufferBytes& bytes) { bytes.assign(100000, 7); });
  EXPECT_EQ(*held, (BufferBytes{1, 2, 3}));
  EXPECT_EQ(held->data(), heldBytes);
  EXPECT_EQ(registry.findBuffer(id)->size(), 100000u);

  // Neither do removal and restore.
  auto second = registry.findBuffer(id);
  EXPECT_TRUE(registry.destroyBuffer(id));
  EXPECT_EQ(second->size(), 100000u);
  const std::uint32_t other = registry.createBuffer();
  fill(registry, other, {5});
  auto third = registry.findBuffer(other);
  registry.restoreBuffers({});
  EXPECT_EQ(*third, BufferBytes{5});
  EXPECT_EQ(*held, (BufferBytes{1, 2, 3}));
}

TEST(BufferRegistryTest, CloneAndRestore) {
  BufferRegistry registry;
  EXPECT_TRUE(registry.cloneBuffers().empty());
  const std::uint32_t a = registry.createBuffer();
  const std::uint32_t b = registry.createBuffer();
  fill(registry, a, {1});
  fill(registry, b, {2, 2});
  const auto saved = registry.cloneBuffers();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].id, a);
  EXPECT_EQ(saved[0].bytes, BufferBytes{1});
  EXPECT_EQ(saved[1].bytes, (BufferBytes{2, 2}));

  // Clones are copies: later writes do not reach them.
  fill(registry, a, {9, 9, 9});
  EXPECT_EQ(saved[0].bytes, BufferBytes{1});

  const std::uint32_t c = registry.createBuffer();
  // Buffer a is listed twice, and c is left out, which removes it.
  registry.restoreBuffers({saved[1], {a, {4}}, {a, {5}}});
  EXPECT_EQ(contents(registry, a), BufferBytes{5});  // the later snapshot wins
  EXPECT_EQ(contents(registry, b), (BufferBytes{2, 2}));
  EXPECT_EQ(registry.findBuffer(c), nullptr);
  EXPECT_FALSE(registry.destroyBuffer(c));
  fill(registry, b, {3});
  EXPECT_EQ(contents(registry, b), BufferBytes{3});
  EXPECT_EQ(registry.createBuffer(), c + 1);  // restore leaves the counter alone

  registry.restoreBuffers({});
  EXPECT_TRUE(registry.cloneBuffers().empty());
  EXPECT_FALSE(registry.destroyBuffer(a));
}

TEST(BufferRegistryTest, RestoredIdsAreNeverHandedOutAgain) {
  BufferRegistry registry;
  const std::uint32_t next = registry.createBuffer() + 1;
  // A snapshot of ids above the counter (from another engine or process).
  registry.restoreBuffers({{next + 5, {7, 7}}, {next + 2, {1}}});
  const std::uint32_t created = registry.createBuffer();
  // If next is 10, ids 15 and 12 are restored and 16 must follow. The higher id comes first, so a
  // counter that followed the last entry would give 13.
  EXPECT_EQ(created, next + 6);
  EXPECT_EQ(contents(registry, next + 5), (BufferBytes{7, 7}));
  EXPECT_TRUE(contents(registry, created).empty());
}

TEST(BufferRegistryTest, ReadersOnAnotherThreadNeverSeeHalfWrites) {
  BufferRegistry registry;
  const std::uint32_t id = registry.createBuffer();
  // Each write leaves all bytes equal, so two different values in one view mean a half-finished
  // write.
  fill(registry, id, BufferBytes(4096, 0));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      registry.readBuffer(id, [&](const BufferBytes& bytes) {
        for (std::uint8_t byte : bytes) {
          if (byte != bytes.front()) {
            ++torn;
            break;
          }
        }
      });
      auto snapshot = registry.findBuffer(id);
      if (snapshot && !snapshot->empty() && snapshot->back() != snapshot->front()) ++torn;
    }
  });
  for (int round = 1; round <= 200; ++round) {
    registry.writeBuffer(id, [&](BufferBytes& bytes) {
      // Rounds stop at 200, so the value fits in one byte and differs from round to round, while
      // the size grows from 4097 to 4296.
      bytes.assign(4096 + static_cast<std::size_t>(round), static_cast<std::uint8_t>(round));
    });
    if (round % 50 == 0) registry.restoreBuffers(registry.cloneBuffers());
  }
  // Must come before join, or the reader would loop forever.
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace qor::resource
