#include <gtest/gtest.h>

#include <sstream>
#include <string>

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
