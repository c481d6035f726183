/*
 * Checks a byte provider held in memory from two sides: clipped range reads, taken both through
 * the callback and as a span, and whole reads that hand out the stored bytes. makeData fills a
 * buffer so that each byte equals its offset (for up to 256 bytes), which lets an expected vector
 * also say which offsets were read. received turns one callback read into a vector that can be
 * compared.
 */
#include "engine/resources/memory_data_provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qor::compute {
namespace {

types::Data makeData(std::uint32_t size) {
  types::Data data(std::make_unique<std::byte[]>(size), size);
  for (std::uint32_t i = 0; i < size; ++i) data.bytes[i] = static_cast<std::byte>(i);
  return data;
}

std::vector<std::uint8_t> received(MemoryDataProvider& provider, std::uint64_t start, std::uint64_t end) {
  std::vector<std::uint8_t> bytes;
  // Tells an empty answer from no answer, since both leave bytes empty.
  bool called = false;
  // The lambda writes to locals by reference, so the callback must run before readAsync returns.
  provider.readAsync(start, end, [&](ByteSpan span) {
    called = true;
    bytes.assign(span.begin(), span.end());
  });
  EXPECT_TRUE(called);
  return bytes;
}

TEST(MemoryDataProviderTest, RangeReadsOverTenBytes) {
  MemoryDataProvider provider(makeData(10));
  struct Case {
    std::uint64_t start, end;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {2, 5, {2, 3, 4}},
      {8, 20, {8, 9}},   // clipped at the end
      {10, 12, {}},      // past the end
      {7, 3, {}},        // ends before it starts
      {5, 5, {}},        // empty
      {UINT64_MAX, 1, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(received(provider, c.start, c.end), c.expected) << c.start << ".." << c.end;
    const ByteSpan span = provider.getAvailableSpan(c.start, c.end);
    EXPECT_EQ(std::vector<std::uint8_t>(span.begin(), span.end()), c.expected) << c.start << ".." << c.end;
  }
  // Availability is not clipped as reads are: 0..11 would read ten bytes, yet it is not available
  // because offset 10 does not exist.
  EXPECT_TRUE(provider.isRangeAvailable(0, 10));
  EXPECT_FALSE(provider.isRangeAvailable(0, 11));
  EXPECT_TRUE(provider.isOffsetAvailable(9));
  EXPECT_FALSE(provider.isOffsetAvailable(10));
  EXPECT_EQ(provider.getSize(), 10u);
  EXPECT_TRUE(provider.isComplete());
  EXPECT_TRUE(provider.supportsRangeReads());
  provider.readAsync(0, 10, nullptr);  // an empty callback is ignored
}

TEST(MemoryDataProviderTest, WholeReadsShareTheBytes) {
  types::Data data = makeData(10);
  MemoryDataProvider provider(data);
  auto whole = provider.getData();
  ASSERT_TRUE(whole.hasValue());
  // Equal pointers show that no copy was made on the way in or out.
  EXPECT_EQ(whole->bytes.get(), data.bytes.get());
  EXPECT_EQ(whole->size, 10u);

  // Foreign bytes are wrapped, and the result keeps their owner alive.
  auto owner = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{7, 8, 9});
  std::weak_ptr<std::vector<std::uint8_t>> watch = owner;
  // The provider is a temporary and dies with this statement, so after owner.reset() only the
  // result can keep the vector alive. The pointer starts one byte in, so the two bytes are 8 and
  // 9.
  auto wrapped = MemoryDataProvider(owner, owner->data() + 1, 2).getData();
  owner.reset();
  ASSERT_TRUE(wrapped.hasValue());
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(wrapped->size, 2u);
  EXPECT_EQ(static_cast<int>(wrapped->bytes[0]), 8);
  // Assigning an error drops the held data, and with it the last reference to the vector.
  wrapped = makeError(ErrorId::COMPUTE_DATA_PROVIDER_EMPTY, {{"kind", std::string("x")}});
  EXPECT_TRUE(watch.expired());
}

TEST(MemoryDataProviderTest, WholeReadsOfNothingOrTooMuchFail) {
  auto empty = MemoryDataProvider(types::Data()).getData();
  ASSERT_FALSE(empty.hasValue());
  EXPECT_EQ(empty.error().id(), "COMPUTE.DATA_PROVIDER_EMPTY");
  EXPECT_EQ(empty.error().getMessage(), "Memory data provider is empty.\n");

  std::uint8_t byte = 0;
  // The claimed size is 2^32, one more than a 32-bit size can hold. Only one byte backs it, so the
  // size has to be refused before any byte is read.
  auto huge = MemoryDataProvider(nullptr, &byte, 0x100000000ull).getData();
  ASSERT_FALSE(huge.hasValue());
  EXPECT_EQ(huge.error().id(), "COMPUTE.DATA_PROVIDER_TOO_LARGE");
  EXPECT_EQ(huge.error().getMessage(), "Memory data provider too large for contiguous data.\n");
}

}  // namespace
}  // namespace qor::compute
