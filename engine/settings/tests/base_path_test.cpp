#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/settings/base_path.h"

namespace qor::settings {
namespace {

TEST(BasePath, IsKeptAsAUriOfAsciiText) {
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string given, kept;
  };
  for (const Case& c : {
           Case{"", ""},
           Case{"/srv/assets", "/srv/assets"},
           Case{"file:///srv/a b/", "file:///srv/a b/"},
           Case{"file:///srv/bilder-\xC3\xBC/", "file:///srv/bilder-%C3%BC/"},
           Case{"https://h.test/bilder-\xC3\xBC", "https://h.test/bilder-%C3%BC"},
           Case{"/srv/bilder-\xC3\xBC/100% #1?", "file:///srv/bilder-%C3%BC/100%25%20%231%3F"},
           Case{"bilder-\xC3\xBC", "file://" + cwd + "/bilder-%C3%BC"},
       }) {
    EXPECT_EQ(basePathAsUri(c.given), c.kept) << c.given;
  }
}

}  // namespace
}  // namespace qor::settings
