/*
 * Checks which entries the shape cache still returns after a series of stores, covering its
 * limits, key equality, the lookup that ignores height and fonts that are still loading. The
 * stored blocks are never shaped: each holds only a marker string, and a lookup is judged by the
 * marker that comes back. Each test builds its own fixture, so neither entries nor a changed
 * capacity carry over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine_cleanup_service.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_service.h"

namespace qor::text {
namespace {

using testing::kDejaVu;
using testing::kInter;

struct CacheFixture {
  // Declared before the engine, whose services own the cache: the cache is built with this
  // service, and members are destroyed in reverse order, so it outlives the cache.
  core::EngineCleanupService cleanup;
  testing::TextEngine engine;
  TextShapeCacheService& cache = engine.services.add(std::make_unique<TextShapeCacheService>(cleanup));

  TextShapeCacheKey key(std::int32_t block, const std::string& text, const std::string& font = kDejaVu) {
    return TextShapeCacheKey{testing::oneRun(text, font, 10), block, 100.0f, 50.0f, false, -1.0f, -1.0f};
  }
  void store(const TextShapeCacheKey& k, const std::string& marker) {
    auto value = std::make_shared<ShapedTextBlock>();
    value->text = marker;
    cache.store(engine.services, k, value);
  }
  // A miss reads as "-", so no test may use that as a marker.
  std::string find(const TextShapeCacheKey& k) const {
    auto found = cache.lookup(k);
    return found ? found->text : "-";
  }
};

TEST(TextShapeCache, KeepsTwoShapesPerBlockAndTheNewestOverall) {
  CacheFixture f;
  f.store(f.key(1, "a"), "1a");
  f.store(f.key(1, "b"), "1b");
  f.store(f.key(1, "c"), "1c");
  EXPECT_EQ(f.find(f.key(1, "a")), "-");
  EXPECT_EQ(f.find(f.key(1, "b")), "1b");
  EXPECT_EQ(f.find(f.key(1, "c")), "1c");

  // Capacity 3 and four blocks: only the first block's entry goes.
  f.cache.clear();
  f.cache.setCapacity(3);
  // One entry per block keeps the limit of two per block out of play.
  for (int block = 1; block <= 4; ++block) f.store(f.key(block, std::to_string(block)), std::to_string(block));
  EXPECT_EQ(f.find(f.key(1, "1")), "-");
  for (int block = 2; block <= 4; ++block) EXPECT_EQ(f.find(f.key(block, std::to_string(block))), std::to_string(block));
}

TEST(TextShapeCache, PageTitlesOfNoBlockAreNotLimitedToTwo) {
  CacheFixture f;
  for (const char* title : {"Page 1", "Page 2", "Page 3", "Page 4"}) f.store(f.key(-1, title), title);
  for (const char* title : {"Page 1", "Page 2", "Page 3", "Page 4"}) EXPECT_EQ(f.find(f.key(-1, title)), title);
}

TEST(TextShapeCache, EqualKeysShareTheFirstValueAndOtherConstraintsMiss) {
  CacheFixture f;
  f.store(f.key(1, "same"), "first");
  // Equal text under another block counts as the same key, so this store leaves "first" in place.
  f.store(f.key(2, "same"), "second");
  EXPECT_EQ(f.find(f.key(2, "same")), "first");
  TextShapeCacheKey wider = f.key(1, "same");
  wider.width = 101.0f;
  EXPECT_EQ(f.find(wider), "-");
  TextShapeCacheKey bigger = f.key(1, "same");
  bigger.request.runs[0].style.fontSize = 11.0f;
  EXPECT_EQ(f.find(bigger), "-");
  // +0 and -0 are one width.
  TextShapeCacheKey zero = f.key(3, "zero");
  zero.width = 0.0f;
  f.store(zero, "zero");
  // The two zeros compare equal but differ in their bits, so a key taken from raw bits would miss
  // here.
  zero.width = -0.0f;
  EXPECT_EQ(f.find(zero), "zero");
}

TEST(TextShapeCache, TheSameTextOfTheSameBlockAtAnotherHeightIsFound) {
  CacheFixture f;
  f.store(f.key(1, "tall"), "50");
  TextShapeCacheKey taller = f.key(1, "tall");
  taller.height = 80.0f;
  f.store(taller, "80");
  TextShapeCacheKey other = f.key(1, "tall");
  other.height = 20.0f;
  EXPECT_EQ(f.find(other), "-");
  ASSERT_NE(f.cache.lookupAtOtherHeight(other), nullptr);
  // 50 is nearer to the wanted 20 than 80 is, so the order of storing decides, not the closeness.
  EXPECT_EQ(f.cache.lookupAtOtherHeight(other)->text, "80") << "the newest";
  TextShapeCacheKey wider = other;
  wider.width = 101.0f;
  // Unlike in the plain lookup, the block must match here.
  TextShapeCacheKey ofAnotherBlock = other;
  ofAnotherBlock.block = 2;
  TextShapeCacheKey otherText = f.key(1, "tall!");
  for (const TextShapeCacheKey& miss : {wider, ofAnotherBlock, otherText}) {
    EXPECT_EQ(f.cache.lookupAtOtherHeight(miss), nullptr);
  }
}

TEST(TextShapeCache, TextShapedWhileAFontLoadsIsNotStored) {
  CacheFixture f;
  // The pending entry is the bare font name, while the keys add a variation suffix to it.
  f.engine.fonts->pending.insert(kInter);
  f.store(f.key(1, "x", kInter + "#wght=700"), "standIn");
  EXPECT_EQ(f.find(f.key(1, "x", kInter + "#wght=700")), "-");
  f.engine.fonts->pending.clear();
  // As equal keys keep their first value, finding "real" also proves that "standIn" was never
  // kept.
  f.store(f.key(1, "x", kInter + "#wght=700"), "real");
  EXPECT_EQ(f.find(f.key(1, "x", kInter + "#wght=700")), "real");
  // The engine clean-up empties the cache.
  f.cleanup.runCleanups();
  EXPECT_EQ(f.find(f.key(1, "x", kInter + "#wght=700")), "-");
}

}  // namespace
}  // namespace qor::text
