/*
 * Runs basePathAsUri over a table of base paths and expected URIs. The rows show that text with a
 * scheme has its non-ASCII bytes escaped and its "?", "#" and spaces kept, whereas a plain folder
 * path becomes a file URI, with those escaped too, once it holds such a character.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/settings/base_path.h"

namespace qor::settings {
namespace {

TEST(BasePath, IsKeptAsAUriOfAsciiText) {
  // Relative folders are expected below the working directory. It enters the expected text as it
  // is, so its own path must need no escaping.
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string given, kept;
  };
  for (const Case& c : {
           // Escaping goes byte by byte: the two UTF-8 bytes C3 BC become "%C3%BC".
           Case{"", ""},
           Case{"/srv/assets", "/srv/assets"},
           Case{"file:///srv/a b/", "file:///srv/a b/"},
           Case{"file:///srv/bilder-\xC3\xBC/", "file:///srv/bilder-%C3%BC/"},
           Case{"https://h.test/bilder-\xC3\xBC", "https://h.test/bilder-%C3%BC"},
           Case{"/srv/bilder-\xC3\xBC/100% #1?", "file:///srv/bilder-%C3%BC/100%25%20%231%3F"},
           Case{"bilder-\xC3\xBC", "file://" + cwd + "/bilder-%C3%BC"},
           Case{"  ", "  "},
           Case{"https://h.test/a b?x#y", "https://h.test/a b?x#y"},
           // A plain folder path that holds what a URI does not hold as it
           // is: each such character on its own.
           Case{"/srv/a[1]", "file:///srv/a%5B1%5D"},
           Case{"/srv/a{1}", "file:///srv/a%7B1%7D"},
           Case{"/srv/a|1", "file:///srv/a%7C1"},
           Case{"/srv/a^1", "file:///srv/a%5E1"},
           Case{"/srv/a\"1", "file:///srv/a%221"},
           Case{"/srv/a`1", "file:///srv/a%601"},
           Case{"/srv/a<1>", "file:///srv/a%3C1%3E"},
           Case{"/srv/a\\1", "file:///srv/a%5C1"},
           Case{"/srv/a\t1", "file:///srv/a%091"},
           Case{"/srv/a#1", "file:///srv/a%231"},
           Case{"/srv/a?1", "file:///srv/a%3F1"},
           Case{"/srv/a b/", "file:///srv/a%20b/"},
           Case{"/srv/100%", "file:///srv/100%25"},
           Case{"assets#1", "file://" + cwd + "/assets%231"},
       }) {
    EXPECT_EQ(basePathAsUri(c.given), c.kept) << c.given;
  }
}

}  // namespace
}  // namespace qor::settings
