#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <rapidjson/ostreamwrapper.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace qor::utils {
namespace {

// Writes a document of `count` records (about 60 bytes each) with
// RapidJSON's pretty writer into `stream`.
template <typename Stream>
void writeRecords(Stream& stream, int count) {
  rapidjson::PrettyWriter<Stream> writer(stream);
  writer.SetIndent(' ', 0);
  writer.StartArray();
  for (int i = 0; i < count; ++i) {
    writer.StartObject();
    writer.Key("name");
    const std::string name = "record \"" + std::to_string(i) + "\" \xC3\xBC\n";
    writer.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    writer.Key("value");
    writer.Double(i * 0.1);
    writer.EndObject();
  }
  writer.EndArray();
}

std::string expectedText(int count) {
  rapidjson::StringBuffer buffer;
  writeRecords(buffer, count);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Sizes below one block, of exactly one block's worth and of many blocks.
TEST(RapidJsonOStreamWrapperTest, WritesTheSameBytesAsAStringBuffer) {
  for (const int count : {0, 1, 280, 5000}) {
    std::ostringstream stream;
    {
      rapidjson::OStreamWrapper wrapper(stream);
      writeRecords(wrapper, count);
      // The writer flushes when the root value closes: the stream holds the
      // whole document while the wrapper still lives.
      EXPECT_EQ(stream.str(), expectedText(count)) << count << " records";
    }
    EXPECT_EQ(stream.str(), expectedText(count)) << count << " records";
  }
}

// Strings go out in runs between the characters that need escaping: every
// kind of character, runs longer than a block and runs that end a block
// come out as RapidJSON's writer into a string buffer gives them.
TEST(RapidJsonOStreamWrapperTest, WritesStringsAsAStringBufferDoes) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  const std::string all = [] {
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    return bytes;
  }();
  const std::vector<std::string> texts{
      "",
      "plain",
      "\"",
      "\\",
      "a\"b\\c\nd",
      controls,
      std::string("nul \0 inside", 12),
      all,
      "\xC3\xBC\xE2\x9C\x93 \xF0\x9F\x98\x80",
      std::string(40000, 'x'),
      std::string(20000, 'y') + "\"" + std::string(20000, 'z'),
      std::string(16383, 'q'),
      std::string(16384, 'r') + "\n",
  };
  // Before each string, a key that leaves the block at several fill levels.
  for (const std::size_t fill : {std::size_t{0}, std::size_t{1}, std::size_t{16370}, std::size_t{16381}}) {
    const auto write = [&](auto& stream) {
      rapidjson::PrettyWriter<std::remove_reference_t<decltype(stream)>> writer(stream);
      writer.SetIndent(' ', 0);
      writer.StartObject();
      writer.Key(std::string(fill, 'k').c_str());
      writer.StartArray();
      for (const std::string& text : texts) writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
      writer.EndArray();
      writer.EndObject();
    };
    rapidjson::StringBuffer expected;
    write(expected);
    std::ostringstream stream;
    {
      rapidjson::OStreamWrapper wrapper(stream);
      write(wrapper);
    }
    EXPECT_EQ(stream.str(), std::string(expected.GetString(), expected.GetSize())) << "key of " << fill;
  }
}

// Characters put without a flush reach the stream when the wrapper ends,
// after what the stream held before.
TEST(RapidJsonOStreamWrapperTest, HandsOverUnflushedCharactersWhenItEnds) {
  std::ostringstream stream;
  stream << "head:";
  const std::string body(40000, 'x');
  {
    rapidjson::OStreamWrapper wrapper(stream);
    for (const char c : body) wrapper.Put(c);
    wrapper.Put('!');
  }
  EXPECT_EQ(stream.str(), "head:" + body + "!");
}

}  // namespace
}  // namespace qor::utils
