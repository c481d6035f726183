#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/types/uri.h"
#include "engine/types/uri_encoding.h"
#include "engine/types/uri_path.h"

namespace qor::types {
namespace {

// The local path a "file" URI text names, or the parse error's id.
std::string localPathOf(const std::string& text) {
  auto uri = URI::fromString(text);
  if (!uri.hasValue()) return std::string(uri.error().id());
  auto path = fileUriToLocalPath(uri.value());
  return path.hasValue() ? path.value() : std::string(path.error().id());
}

TEST(UriEncoding, BytesBeyondAsciiAreEncodedAndTheRestKept) {
  EXPECT_EQ(percentEncodeBeyondAscii("file:///srv/bilder-\xC3\xBC/a b%41?x#y"),
            "file:///srv/bilder-%C3%BC/a b%41?x#y");
  EXPECT_EQ(percentEncodeBeyondAscii("https://h.test/\x7F\xFF"), "https://h.test/%7F%FF");
  EXPECT_EQ(localPathOf(percentEncodeBeyondAscii("file:///srv/bilder-\xC3\xBC/")), "/srv/bilder-\xC3\xBC/");
}

// Any absolute path of segments of any bytes but "/" and NUL (no "." or
// ".." segment, which the path rules resolve) comes back from its URI as
// it was. Seeds that failed are kept as cases.
TEST(UriEncoding, TheFileUriOfAPathNamesThatPath) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 random(seed);
    for (int round = 0; round < 200; ++round) {
      std::string path;
      const int segments = 1 + int(random() % 4);
      for (int s = 0; s < segments; ++s) {
        std::string segment;
        const int length = 1 + int(random() % 6);
        while (int(segment.size()) < length) {
          const char c = char(1 + random() % 255);
          if (c != '/') segment += c;
        }
        if (segment == "." || segment == "..") segment += 'x';
        path += "/" + segment;
      }
      const std::string uri = fileUriOfPath(path);
      ASSERT_EQ(localPathOf(uri), path) << "seed " << seed << ", URI " << uri;
    }
  }
}

}  // namespace
}  // namespace qor::types
