#include "engine/resources/buffer_operations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "engine/resources/buffer_uri.h"
#include "engine/resources/tests/resource_test_support.h"
#include "engine/utils/huge_page_blocks.h"
#include "engine/utils/parallel_copy.h"

namespace qor::resource::testing {
namespace {

types::Data dataOf(const std::string& text) {
  auto bytes = std::make_unique<std::byte[]>(text.size());
  if (!text.empty()) std::memcpy(bytes.get(), text.data(), text.size());
  return types::Data(std::move(bytes), std::uint32_t(text.size()));
}

std::string textOf(const types::Data& data) {
  return data.size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data.bytes.get()), data.size);
}

std::string messageOf(const Error& error) {
  std::string text = error.getMessage();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string contentsOf(ResourceServices& env, const std::string& uri) {
  auto length = getBufferLength(env.services, uri);
  if (!length.hasValue() || *length == 0) return {};
  return textOf(getBufferData(env.services, uri, 0, *length).value());
}

TEST(BufferOperationsTest, OnlyPlainDecimalIdsAreBufferUris) {
  EXPECT_EQ(parseBufferUri("buffer://7"), 7u);
  EXPECT_EQ(parseBufferUri("buffer://4294967295"), 4294967295u);
  for (const char* text : {"buffer://", "buffer://0", "buffer://-1", "buffer://+1", "buffer://7abc", "buffer:// 7",
                           "BUFFER://7", "buffer://4294967296", "file://7", "buffer:/7"}) {
    EXPECT_FALSE(parseBufferUri(text).has_value()) << text;
  }
  ResourceServices env;
  const std::string uri = createBufferUri(env.services).value();
  EXPECT_EQ(messageOf(getBufferLength(env.services, uri + "abc").error()), "Invalid buffer URI: " + uri + "abc");
  EXPECT_EQ(messageOf(getBufferLength(env.services, "buffer://0").error()), "Invalid buffer URI: buffer://0");
}

TEST(BufferOperationsTest, WritesGrowReadsAreBounded) {
  ResourceServices env;
  const std::string uri = createBufferUri(env.services).value();
  EXPECT_EQ(messageOf(getBufferData(env.services, uri, 0, 0).error()), "Offset 0 is out of range [0, 0].");
  ASSERT_TRUE(setBufferData(env.services, uri, 8, dataOf("\x01\x02")).hasValue());
  EXPECT_EQ(getBufferLength(env.services, uri).value(), 10u);
  EXPECT_EQ(contentsOf(env, uri), std::string(8, '\0') + "\x01\x02");
  // Inside the length: overwritten, not grown; empty data at an offset grows.
  ASSERT_TRUE(setBufferData(env.services, uri, 1, dataOf("ab")).hasValue());
  EXPECT_EQ(getBufferLength(env.services, uri).value(), 10u);
  ASSERT_TRUE(setBufferData(env.services, uri, 12, dataOf("")).hasValue());
  EXPECT_EQ(getBufferLength(env.services, uri).value(), 12u);
  // Across the end: the part inside overwritten, the rest appended.
  const std::string across = createBufferUri(env.services).value();
  ASSERT_TRUE(setBufferData(env.services, across, 2, dataOf("abcd")).hasValue());
  ASSERT_TRUE(setBufferData(env.services, across, 4, dataOf("xyz")).hasValue());
  EXPECT_EQ(contentsOf(env, across), std::string(2, '\0') + "abxyz");

  struct Case {
    std::uint32_t offset, length;
    const char* message;
  } cases[] = {
      {12, 0, "Offset 12 is out of range [0, 12]."},
      {11, 2, "Length 2 at offset 11 is out of range [0, 12]."},
      {1, 4294967295u, "Length 4294967295 at offset 1 is out of range [0, 12]."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf(getBufferData(env.services, uri, c.offset, c.length).error()), c.message);
  }
  EXPECT_EQ(getBufferData(env.services, uri, 4, 0).value().size, 0u);
  EXPECT_EQ(textOf(getBufferData(env.services, uri, 1, 2).value()), "ab");
  EXPECT_EQ(messageOf(getBufferLength(env.services, "buffer://4000000000").error()),
            "Buffer not found: buffer://4000000000");
}

TEST(BufferOperationsTest, AWriteEndingPastFourGibibytesIsRefusedWithoutAllocating) {
  ResourceServices env;
  const std::string uri = createBufferUri(env.services).value();
  auto written = setBufferData(env.services, uri, 4294967295u, dataOf("x"));
  ASSERT_FALSE(written.hasValue());
  EXPECT_EQ(written.error().id(), "BLOCK.BUFFER_LENGTH_OUT_OF_RANGE");
  EXPECT_EQ(messageOf(written.error()), "Length 1 at offset 4294967295 is out of range [0, 4294967295].");
  EXPECT_EQ(getBufferLength(env.services, uri).value(), 0u);
}

TEST(BufferOperationsTest, EveryChangeDropsWhatWasLoadedFromTheBuffer) {
  ResourceServices env;
  const std::string uri = createBufferUri(env.services).value();
  const std::uint32_t id = *parseBufferUri(uri);
  const std::string padded = "buffer://00" + std::to_string(id);
  auto load = [&](const std::string& text) {
    return textOf(env.registry->getResource(env.services, text, ResourceLifetime::Persistent, false)
                      .data->getData()
                      .value());
  };
  ASSERT_TRUE(setBufferData(env.services, uri, 0, dataOf("one")).hasValue());
  EXPECT_EQ(load(uri), "one");
  EXPECT_EQ(load(padded), "one");
  // A new length invalidates too, under every text that names the id.
  ASSERT_TRUE(setBufferLength(env.services, uri, 2).hasValue());
  EXPECT_EQ(env.registry->findResource(uri), nullptr);
  EXPECT_EQ(env.registry->findResource(padded), nullptr);
  EXPECT_EQ(load(padded), "on");
  // Restoring a set without the buffer drops it as well.
  ASSERT_TRUE(restoreBuffers(env.services, {}).hasValue());
  EXPECT_EQ(env.registry->findResource(padded), nullptr);
}

TEST(BufferOperationsTest, RestoreReadsEveryUriFirstAndLaterEntriesWin) {
  ResourceServices env;
  const std::string a = createBufferUri(env.services).value();
  const std::string b = createBufferUri(env.services).value();
  ASSERT_TRUE(setBufferData(env.services, a, 0, dataOf("aa")).hasValue());
  ASSERT_TRUE(setBufferData(env.services, b, 0, dataOf("bbb")).hasValue());
  const auto saved = cloneBuffers(env.services);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].first, a);
  EXPECT_EQ(textOf(saved[1].second), "bbb");

  auto refused = restoreBuffers(env.services, {{a, dataOf("zz")}, {"buffer://x", dataOf("")}});
  ASSERT_FALSE(refused.hasValue());
  EXPECT_EQ(messageOf(refused.error()), "Invalid buffer URI: buffer://x");
  EXPECT_EQ(contentsOf(env, a), "aa");

  ASSERT_TRUE(destroyBuffer(env.services, a).hasValue());
  ASSERT_TRUE(destroyBuffer(env.services, a).hasValue());
  const std::string c = createBufferUri(env.services).value();
  ASSERT_TRUE(restoreBuffers(env.services, {saved[0], saved[1], {b, dataOf("second")}}).hasValue());
  EXPECT_EQ(contentsOf(env, a), "aa");
  EXPECT_EQ(contentsOf(env, b), "second");
  EXPECT_EQ(messageOf(getBufferLength(env.services, c).error()), "Buffer not found: " + c);
}

// Writes of a few bytes to several megabytes (large ones land in the kept
// blocks of buffers destroyed before, with the last one's bytes in them, and
// from kParallelCopyFrom on are copied in pieces), inside, across and past
// the end with gaps, read back against the same writes made to a plain
// string.
TEST(BufferOperationsTest, RandomWritesReadBackAsOnAPlainString) {
  ResourceServices env;
  std::mt19937 random(99);
  // Each write takes a stretch of this from a random start.
  std::string pool(std::size_t{12} << 20, '\0');
  for (std::size_t i = 0; i < pool.size(); i += 4) {
    const auto word = std::uint32_t(random());
    std::memcpy(pool.data() + i, &word, 4);
  }
  const std::size_t threshold = utils::kParallelCopyFrom;
  for (int buffer = 0; buffer < 4; ++buffer) {
    const std::string uri = createBufferUri(env.services).value();
    std::string model;
    for (int write = 0; write < 12; ++write) {
      const bool large = random() % 3 == 0;
      // Large ones from a megabyte to past the split, some of them just
      // around it.
      const std::size_t size = !large                ? random() % 5000
                               : random() % 3 == 0 ? threshold - 64 + random() % 128
                                                   : (std::size_t{1} << 20) + random() % (std::size_t{10} << 20);
      const std::size_t offset = random() % (model.size() + (large ? (std::size_t{3} << 20) : 6000) + 1);
      const std::string bytes = pool.substr(random() % (pool.size() - size), size);
      ASSERT_TRUE(setBufferData(env.services, uri, std::uint32_t(offset), dataOf(bytes)).hasValue());
      if (model.size() < offset + size) model.resize(offset + size, '\0');
      model.replace(offset, size, bytes);
      ASSERT_EQ(getBufferLength(env.services, uri).value(), model.size()) << "write " << write;
      ASSERT_TRUE(contentsOf(env, uri) == model) << "buffer " << buffer << " write " << write;
    }
    // Its blocks go back for the next buffer's writes.
    ASSERT_TRUE(destroyBuffer(env.services, uri).hasValue());
  }
}

// A destroyed buffer's storage goes back to the kept blocks (on pages at
// hand at first, then replaced by a block on huge pages) and one of them
// holds the next upload of about its size: an upload server's requests
// reuse their memory instead of faulting in fresh pages each time.
TEST(BufferOperationsTest, ADestroyedBuffersStorageHoldsTheNextUpload) {
  ResourceServices env;
  utils::releaseKeptHugePageBlocks();
  const std::string photo(std::size_t{9} << 20, 'p');
  const std::string first = createBufferUri(env.services).value();
  ASSERT_TRUE(setBufferData(env.services, first, 0, dataOf(photo)).hasValue());
  EXPECT_EQ(utils::keptHugePageBlocks(), 0u);
  ASSERT_TRUE(destroyBuffer(env.services, first).hasValue());
  EXPECT_EQ(utils::keptHugePageBlocks(), 1u);
  utils::settleKeptHugePageBlocks();
  EXPECT_EQ(utils::keptHugePageBlocks(), 1u);
  EXPECT_EQ(utils::keptAtHandBlocks(), 0u);
  const std::string next = createBufferUri(env.services).value();
  const std::string smaller = photo.substr(0, photo.size() - (100 << 10));
  ASSERT_TRUE(setBufferData(env.services, next, 0, dataOf(smaller)).hasValue());
  EXPECT_EQ(utils::keptHugePageBlocks(), 0u);
  EXPECT_TRUE(contentsOf(env, next) == smaller);
  ASSERT_TRUE(destroyBuffer(env.services, next).hasValue());
  EXPECT_EQ(utils::keptHugePageBlocks(), 1u);
  utils::releaseKeptHugePageBlocks();
}

// With "buffers/readyBlocks" set, an upload that grows a buffer leaves
// blocks of its size kept ready until as many are live or kept, and the next
// uploads of a burst take them; writes within a buffer's length ask for
// none, and the default asks for none at all.
TEST(BufferOperationsTest, ReadyBlocksFollowTheSettingAfterAnUploadGrowsABuffer) {
  ResourceServices env;
  utils::releaseKeptHugePageBlocks();
  const std::string photo(std::size_t{9} << 20, 'p');
  const std::string first = createBufferUri(env.services).value();
  ASSERT_TRUE(setBufferData(env.services, first, 0, dataOf(photo)).hasValue());
  utils::settleKeptHugePageBlocks();
  EXPECT_EQ(utils::keptHugePageBlocks(), 0u);

  env.settings().buffers.readyBlocks = 2;
  ASSERT_TRUE(setBufferData(env.services, first, 0, dataOf("over")).hasValue());
  utils::settleKeptHugePageBlocks();
  EXPECT_EQ(utils::keptHugePageBlocks(), 0u);
  env.settings().buffers.readyBlocks = 4;
  const std::string second = createBufferUri(env.services).value();
  ASSERT_TRUE(setBufferData(env.services, second, 0, dataOf(photo)).hasValue());
  utils::settleKeptHugePageBlocks();
  EXPECT_EQ(utils::keptHugePageBlocks(), 2u);
  EXPECT_EQ(utils::keptHugePageBlockBytes(), 2 * utils::keptBlockBytes(photo.size()));
  const std::string third = createBufferUri(env.services).value();
  ASSERT_TRUE(setBufferData(env.services, third, 0, dataOf(photo)).hasValue());
  EXPECT_EQ(contentsOf(env, third), photo);
  utils::settleKeptHugePageBlocks();
  EXPECT_EQ(utils::keptHugePageBlocks(), 1u);
  for (const std::string& uri : {first, second, third}) ASSERT_TRUE(destroyBuffer(env.services, uri).hasValue());
  utils::settleKeptHugePageBlocks();
  EXPECT_EQ(utils::keptHugePageBlocks(), 4u);
  utils::releaseKeptHugePageBlocks();
}

}  // namespace
}  // namespace qor::resource::testing
