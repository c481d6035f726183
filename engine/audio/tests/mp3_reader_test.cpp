#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/pcm_file_decoder.h"
#include "engine/utils/tests/largest_allocation.h"


namespace qor::audio {
namespace mp3_reader_test {
namespace {

// A silent MPEG-2.5 layer III frame of 72 bytes (8 kbit/s at 8000 Hz, mono).
std::vector<std::uint8_t> silentFrame() {
  std::vector<std::uint8_t> frame(72, 0);
  frame[0] = 0xFF;
  frame[1] = 0xE3;
  frame[2] = 0x18;
  frame[3] = 0xC0;
  return frame;
}

// An ID3v2.4 tag header declaring `size` bytes of tag after it (28 bits,
// seven to a byte), then `body` bytes of zeros.
std::vector<std::uint8_t> id3Tag(std::uint32_t size, std::size_t body) {
  std::vector<std::uint8_t> tag = {'I', 'D', '3', 4, 0, 0, std::uint8_t((size >> 21) & 0x7F),
                                   std::uint8_t((size >> 14) & 0x7F), std::uint8_t((size >> 7) & 0x7F),
                                   std::uint8_t(size & 0x7F)};
  tag.resize(tag.size() + body, 0);
  return tag;
}

types::Data dataOf(const std::vector<std::vector<std::uint8_t>>& parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  auto bytes = std::make_unique<std::byte[]>(all.size());
  std::memcpy(bytes.get(), all.data(), all.size());
  return types::Data(std::move(bytes), std::uint32_t(all.size()));
}

struct TagCase {
  std::string name;
  types::Data file;
  // Empty: the file opens; else the refusal's message holds it.
  std::string refusal;
};

// The size of an ID3v2 tag comes from the file: a tag declaring more bytes
// than the file holds is refused before the decoder sizes anything by it,
// wherever it stands, and a tag that fits is read past.
TEST(Mp3ReaderTest, AnId3TagSizesNothingBeyondTheFile) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the allocation sizes are seen through the address sanitizer's hooks";
#else
  constexpr std::uint32_t most = (1u << 28) - 1;
  const auto frame = silentFrame();
  const std::vector<TagCase> cases = {
      {"a 154-byte file whose tag declares 256 MiB", dataOf({id3Tag(most, 0), frame, frame}),
       "the ID3v2 tag at byte 0 declares 268435465 bytes, more than the 154 bytes of the file from there"},
      {"a tag that declares one byte more than the file holds", dataOf({id3Tag(145, 0), frame, frame}),
       "the ID3v2 tag at byte 0 declares 155 bytes, more than the 154 bytes of the file from there"},
      {"a tag of 20 bytes before the frames", dataOf({id3Tag(20, 20), frame, frame, frame}), ""},
      {"frames, then a tag declaring 256 MiB", dataOf({frame, frame, frame, id3Tag(most, 0), frame, frame}), ""},
  };
  for (const TagCase& c : cases) {
    std::optional<Result<std::unique_ptr<PcmFileDecoder>>> reader;
    const auto largest =
        largestAllocationDuring([&] { reader.emplace(PcmFileDecoder::open(c.file, "mp3", 48000, 2, 0)); });
    ASSERT_TRUE(largest.has_value());
    EXPECT_LT(*largest, std::size_t(1) << 20) << c.name;
    if (c.refusal.empty()) {
      EXPECT_TRUE(reader->hasValue()) << c.name << ": " << reader->error().getMessage();
      continue;
    }
    ASSERT_FALSE(reader->hasValue()) << c.name;
    EXPECT_NE(reader->error().getMessage().find(c.refusal), std::string::npos) << c.name << ": "
                                                                              << reader->error().getMessage();
  }
#endif
}

}  // namespace
}  // namespace mp3_reader_test
}  // namespace qor::audio
