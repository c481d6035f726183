#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/types/uri.h"
#include "engine/types/uri_scan.h"

namespace qor::types {
namespace {

struct ParseCase {
  std::string input;
  std::string text;
  std::string scheme, authority, path, query, fragment;
};

TEST(URIFromString, SplitsComponents) {
  const std::vector<ParseCase> cases = {
      {"", "", "", "", "", "", ""},
      {"http://host:8080/a/b?q=1#frag", "http://host:8080/a/b?q=1", "http", "host:8080", "/a/b", "q=1", "frag"},
      {"ftp://user:123@host/p/q", "ftp://user:123@host/p/q", "ftp", "user:123@host", "/p/q", "", ""},
      {"//host/p", "//host/p", "", "host", "/p", "", ""},
      {"http:/x", "http:/x", "http", "", "/x", "", ""},
      {"x:", "x:", "x", "", "", "", ""},
      {"file:///tmp/x", "file:///tmp/x", "file", "", "/tmp/x", "", ""},
      {"x?#f", "x", "", "", "x", "", "f"},
      {"x?", "x", "", "", "x", "", ""},
      {"a b", "a%20b", "", "", "a%20b", "", ""},
      {"http://[::1]:80/x", "http://[::1]:80/x", "http", "[::1]:80", "/x", "", ""},
      {"http://[v1.x]/", "http://[v1.x]/", "http", "[v1.x]", "/", "", ""},
      {"mailto:a@b.c", "mailto:a@b.c", "mailto", "", "a@b.c", "", ""},
      {"a/b:c?x=/?#y/?", "a/b:c?x=/?", "", "", "a/b:c", "x=/?", "y/?"},
      {"http://h:/", "http://h:/", "http", "h:", "/", "", ""},
      {"s://%41@h%20/%7e", "s://%41@h%20/%7e", "s", "%41@h%20", "/%7e", "", ""},
      // A scheme is the same in any case, and reads in small letters.
      {"FILE:///tmp/x", "file:///tmp/x", "file", "", "/tmp/x", "", ""},
      {"HtTpS://Host/A?Q#F", "https://Host/A?Q", "https", "Host", "/A", "Q", "F"},
  };
  for (const auto& c : cases) {
    auto uri = URI::fromString(c.input);
    ASSERT_TRUE(uri.hasValue()) << c.input << ": " << uri.error().getMessage();
    EXPECT_EQ(uri->text, c.text) << c.input;
    EXPECT_EQ(uri->getScheme(), c.scheme) << c.input;
    EXPECT_EQ(uri->getAuthority(), c.authority) << c.input;
    EXPECT_EQ(uri->getPath(), c.path) << c.input;
    EXPECT_EQ(uri->getQuery(), c.query) << c.input;
    EXPECT_EQ(uri->getFragment(), c.fragment) << c.input;
  }
}

TEST(URIFromString, SpanOffsets) {
  auto uri = URI::fromString("http://host:8080/a/b?q=1#frag");
  ASSERT_TRUE(uri.hasValue());
  EXPECT_EQ(uri->scheme, (URI::Span{0, 4}));
  EXPECT_EQ(uri->authority, (URI::Span{7, 9}));
  EXPECT_EQ(uri->path, (URI::Span{16, 4}));
  EXPECT_EQ(uri->query, (URI::Span{21, 3}));
  EXPECT_EQ(uri->toString(), "http://host:8080/a/b?q=1#frag");

  // Absent or empty authority: offset is where the path starts.
  auto noAuthority = URI::fromString("http:/x?#");
  ASSERT_TRUE(noAuthority.hasValue());
  EXPECT_EQ(noAuthority->authority, (URI::Span{5, 0}));
  EXPECT_EQ(noAuthority->query, (URI::Span{0, 0}));
  EXPECT_EQ(noAuthority->text, "http:/x");
  EXPECT_EQ(noAuthority->toString(), "http:/x");
}

TEST(URIFromString, RejectsTextOutsideTheGrammar) {
  for (const char* input : {"   ", "http://h:abc/", "http://h/%2", "http://h/%zz", "1http://x", "a#b#c", "a\tb",
                            "http://[::1/", "http://[1:2]/", "http://[::1::2]/", "http://[1:2:3:4:5:6:7:8:9]/",
                            "http://[::1.2.3.256]/", "http://[::01.2.3.4]/", "http://[v.x]/", "http://a@b@c/",
                            "http://h]/", "x/[y]", "a\"b", "a<b>", "a\\b", "a^b", "a`b", "a{b}", "a|b", ":x",
                            "1a:b", "http://h/\x7f"}) {
    auto uri = URI::fromString(input);
    ASSERT_FALSE(uri.hasValue()) << input;
    const bool nonAscii = std::string_view(input).find('\x7f') != std::string_view::npos;
    EXPECT_EQ(uri.error().id(), nonAscii ? "UTILS.URI_NON_ASCII" : "UTILS.URI_PARSE_FAILED") << input;
  }
  auto spaces = URI::fromString("   ");
  ASSERT_FALSE(spaces.hasValue());
  EXPECT_EQ(std::get<std::string>(spaces.error().entries()[0].info.params.at("uri")), "   ");
}

TEST(URIFromString, AcceptsIPLiterals) {
  for (const char* host : {"[::]", "[1:2:3:4:5:6:7:8]", "[1::8]", "[1:2:3:4:5:6:7::]", "[::2:3:4:5:6:7:8]",
                           "[::ffff:192.168.0.1]", "[1:2:3:4:5:6:1.2.3.4]", "[ABCD::ef01]", "[v7.a:b!]",
                           "192.168.0.1", "999.1.1.1", "user@[::1]:8"}) {
    std::string input = std::string("http://") + host + "/p";
    EXPECT_TRUE(URI::fromString(input).hasValue()) << input;
  }
}

TEST(URIFromString, NonAsciiNamesByteAndPosition) {
  auto uri = URI::fromString("file:///caf\xC3\xA9 x");
  ASSERT_FALSE(uri.hasValue());
  const auto& info = uri.error().entries()[0].info;
  EXPECT_EQ(info.id, "UTILS.URI_NON_ASCII");
  EXPECT_EQ(std::get<std::string>(info.params.at("uri")), "file:///caf\xC3\xA9%20x");
  EXPECT_EQ(std::get<std::int64_t>(info.params.at("position")), 11);
  EXPECT_NE(info.message.find("non-ASCII byte 0xC3 at position 11"), std::string::npos) << info.message;

  auto del = URI::validateEncoding("ab\x7f");
  ASSERT_TRUE(del.has_value());
  EXPECT_NE(del->getMessage().find("0x7F at position 2"), std::string::npos);
  EXPECT_FALSE(URI::validateEncoding("plain ~ascii").has_value());
}

TEST(URIFromString, RepeatedParsesAreEqual) {
  auto first = URI::fromString("https://h/a b?c#d");
  auto second = URI::fromString("https://h/a b?c#d");
  ASSERT_TRUE(first.hasValue() && second.hasValue());
  EXPECT_EQ(first.value(), second.value());
  // A copy is independent of the cached entry.
  first->appendPath("x");
  auto third = URI::fromString("https://h/a b?c#d");
  ASSERT_TRUE(third.hasValue());
  EXPECT_EQ(third.value(), second.value());
}

TEST(URIFromString, TextsLongerThanTheLimitAreRefusedWithTheirBeginning) {
  // A data URI of exactly the limit parses, one byte more does not.
  const std::string head = "data:text/plain;base64,";
  const std::string fits = head + std::string(URI::kDefaultMaxLength - head.size(), 'A');
  const auto parsed = URI::fromString(fits);
  ASSERT_TRUE(parsed.hasValue()) << parsed.error().getMessage();
  EXPECT_EQ(parsed->getScheme(), "data");
  EXPECT_EQ(parsed->text.size(), fits.size());

  struct Case {
    std::string text;
    std::size_t limit;
  } cases[] = {
      {fits + "A", URI::kDefaultMaxLength},
      {"https://h/" + std::string(40, 'x'), 40},
      // The grammar is not looked at: an invalid text past the limit fails the same way.
      {std::string(3000, ' '), 100},
  };
  for (const Case& c : cases) {
    const auto refused = URI::fromString(c.text, c.limit);
    ASSERT_FALSE(refused.hasValue()) << c.limit;
    const auto& entry = refused.error().entries()[0];
    EXPECT_EQ(entry.info.id, "UTILS.URI_PARSE_FAILED");
    EXPECT_EQ(entry.context, "longer than " + std::to_string(c.limit) + " bytes");
    // The error keeps the text's beginning only.
    const auto& echoed = std::get<std::string>(entry.info.params.at("uri"));
    EXPECT_LT(echoed.size(), 1000u);
    EXPECT_TRUE(c.text.starts_with(echoed.substr(0, 100)));
  }
  EXPECT_TRUE(URI::fromString("https://h/" + std::string(30, 'x'), 40).hasValue());
}

TEST(URIFromString, SharedCacheIsSafeAcrossThreads) {
  // Many distinct texts force the cache to grow, rehash and be emptied while
  // other threads read it.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 3000; ++i) {
        const std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i % 700);
        auto uri = URI::fromString("https://h" + path + "?q");
        if (!uri.hasValue() || uri->getPath() != path || uri->getQuery() != "q") ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(URIPaths, FileNameAndBaseDirectory) {
  struct Case {
    std::string input, fileName, baseDirectory;
  };
  for (const auto& c : std::vector<Case>{
           {"http://h/a/b.png", "b.png", "http://h/a"},
           {"http://h/a/", "", "http://h/a"},
           {"https://h/a/b/c.png?x#y", "c.png", "https://h/a/b"},
           {"/a/b", "b", "/a"},
           {"b.png", "b.png", ""},  // no slash: no directory
           {"x:b.png", "b.png", "x:"},
           {"//host/p", "p", "//host"},  // the network-path reference keeps its "//"
           {"file:///tmp/x", "x", "file:///tmp"},
           {"http:/x/y", "y", "http:/x"},
           {"http://h", "", "http://h"},
       }) {
    auto uri = URI::fromString(c.input);
    ASSERT_TRUE(uri.hasValue()) << c.input;
    EXPECT_EQ(uri->getFileName(), c.fileName) << c.input;
    EXPECT_EQ(uri->getBaseDirectory(), c.baseDirectory) << c.input;
  }
}

TEST(URIPaths, AppendPath) {
  struct Case {
    std::string input, segment, text, path, query, fragment;
  };
  for (const auto& c : std::vector<Case>{
           {"http://h/a/b?q#f", "/c", "http://h/a/b/c?q", "/a/b/c", "q", "f"},
           {"http://h/a/?q", "c", "http://h/a/c?q", "/a/c", "q", ""},
           {"http://h", "c", "http://h/c", "/c", "", ""},
           {"file://", "tmp/x", "file:///tmp/x", "/tmp/x", "", ""},
           {"x:", "c", "x:c", "c", "", ""},
           {"", "/c", "c", "c", "", ""},
       }) {
    auto uri = URI::fromString(c.input);
    ASSERT_TRUE(uri.hasValue()) << c.input;
    uri->appendPath(c.segment);
    EXPECT_EQ(uri->text, c.text) << c.input;
    EXPECT_EQ(uri->getPath(), c.path) << c.input;
    EXPECT_EQ(uri->getQuery(), c.query) << c.input;
    EXPECT_EQ(uri->getFragment(), c.fragment) << c.input;
    // The result reads back the same way.
    auto reparsed = URI::fromString(uri->toString());
    ASSERT_TRUE(reparsed.hasValue()) << uri->toString();
    EXPECT_EQ(reparsed.value(), uri.value()) << c.input;
  }
}

TEST(URIScan, ClearsOutputAndRejectsInvalid) {
  uri_components components;
  components.path = {3, 9};
  ASSERT_EQ(uri_scan("", 0, &components), 0);
  EXPECT_EQ(components.path.length, 0u);
  EXPECT_EQ(components.scheme.length, 0u);

  const char text[] = "s://a/b?c#d";
  ASSERT_EQ(uri_scan(text, sizeof(text) - 1, &components), 0);
  EXPECT_EQ(components.fragment.offset, 10u);
  EXPECT_EQ(components.fragment.length, 1u);
  EXPECT_EQ(components.query.offset, 8u);

  // Bytes past the given length are not read.
  EXPECT_EQ(uri_scan("ab c", 2, &components), 0);
  EXPECT_EQ(uri_scan("ab c", 4, &components), -1);
}

}  // namespace
}  // namespace qor::types
