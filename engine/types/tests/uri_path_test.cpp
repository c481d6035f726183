/*
 * Checks how "file" and "bundle" URIs become paths, and which of them are refused. Most cases go
 * through parseUri() to the function under test, while uriToLocalPath() takes the text itself and
 * picks the rule by scheme. Failures come back as errors with an id, and the tests compare that id
 * or just that there is one.
 */
#include <gtest/gtest.h>

#include "engine/types/uri.h"
#include "engine/types/uri_path.h"

namespace qor::types {
namespace {

// Returns an empty URI after a failed parse, so value() isn't called on an error and the test can
// go on.
URI parseUri(std::string_view text) {
  auto uri = URI::fromString(text);
  EXPECT_TRUE(uri.hasValue()) << text;
  return uri.hasValue() ? uri.value() : URI{};
}

TEST(FileUriToLocalPath, DecodesAndNormalises) {
  struct Case {
    std::string uri, path;
  };
  // In /a/./b//c/../d the dot and the empty segment drop out and ".." takes away c, leaving
  // /a/b/d. A ".." at the root has nothing to remove and is dropped. A path ending in ".." keeps a
  // final slash, so /a/b/.. gives /a/. Query and fragment are no part of the path.
  for (const auto& c : std::vector<Case>{
           {"file:///tmp/a.bin", "/tmp/a.bin"},
           {"file://localhost/tmp/a.bin", "/tmp/a.bin"},
           {"file:///my%20dir/a%2Bb.txt", "/my dir/a+b.txt"},
           {"file:///my dir/x", "/my dir/x"},
           {"file:///a/./b//c/../d", "/a/b/d"},
           {"file:///../../etc/x", "/etc/x"},
           {"file:///a/b/", "/a/b/"},
           {"file:///a/b/..", "/a/"},
           {"file:///fonts/F.ttf#wght=400", "/fonts/F.ttf"},
           {"file:///x?y=1", "/x"},
           {"file:/tmp/x", "/tmp/x"},
           {"file://", ""},
       }) {
    auto path = fileUriToLocalPath(parseUri(c.uri));
    ASSERT_TRUE(path.hasValue()) << c.uri << ": " << path.error().getMessage();
    EXPECT_EQ(path.value(), c.path) << c.uri;
  }
}

TEST(FileUriToLocalPath, RefusesRemoteHostsOtherSchemesAndZeroBytes) {
  // In turn: another host, a user, a port, another scheme, no scheme, and an encoded NUL, which
  // would cut the path short in C calls.
  for (const char* text : {"file://server/share/x", "file://user@localhost/x", "file://localhost:8/x",
                           "http:///tmp/x", "/tmp/x", "file:///a%00b"}) {
    auto path = fileUriToLocalPath(parseUri(text));
    ASSERT_FALSE(path.hasValue()) << text;
    const auto& entry = path.error().entries()[0];
    EXPECT_EQ(entry.info.id, "UTILS.URI_PARSE_FAILED") << text;
    EXPECT_FALSE(entry.context.empty()) << text;
    // The error carries the URI exactly as it was given, not decoded or normalised.
    EXPECT_EQ(std::get<std::string>(entry.info.params.at("uri")), text);
  }
}

TEST(BundleUri, RelativePathInsideTheBundle) {
  struct Case {
    std::string uri, path;
  };
  // The host becomes the first segment of the path, and an empty host adds none. Unlike a file
  // path, the result loses its final slash. An encoded slash is decoded into a separator.
  for (const auto& c : std::vector<Case>{
           {"bundle://velmar.dravik/icu", "velmar.dravik/icu"},
           {"bundle://velmar.dravik/fonts/a%20b.otf", "velmar.dravik/fonts/a b.otf"},
           {"bundle://x/./a//b/", "x/a/b"},
           {"bundle:///x", "x"},
           {"bundle://", ""},
           {"bundle://x/a.svg?v=1#f", "x/a.svg"},
           {"bundle://x/a%2Fb", "x/a/b"},
       }) {
    auto path = bundleUriToRelativePath(parseUri(c.uri));
    ASSERT_TRUE(path.hasValue()) << c.uri << ": " << path.error().getMessage();
    EXPECT_EQ(path.value(), c.path) << c.uri;
  }
}

TEST(BundleUri, NeverLeavesItsBase) {
  // Climbing out of the host segment is refused even where the result would stay under the base,
  // as x/../etc/passwd would. Dots and slashes written as escapes count too: a%2F..%2F..%2Fy
  // decodes to a/../../y.
  for (const char* text : {"bundle://x/../etc/passwd", "bundle://../x", "bundle://x/a/../../b", "bundle://x/%2e%2e/y",
                           "bundle://x/%2E%2E", "bundle://x/a%2F..%2F..%2Fy", "bundle://x/..", "bundle://x/a%00",
                           "bundle:/x", "file:///x"}) {
    auto relative = bundleUriToRelativePath(parseUri(text));
    ASSERT_FALSE(relative.hasValue()) << text;
    EXPECT_EQ(relative.error().id(), "UTILS.URI_PARSE_FAILED");
    // Resolving has to refuse the same texts, so that no caller gets round the check by going
    // straight to a full path.
    auto resolved = resolveBundleUri(parseUri(text), "/opt/app");
    EXPECT_FALSE(resolved.hasValue()) << text;
  }
}

TEST(BundleUri, ResolvesAgainstTheBase) {
  struct Case {
    std::string base, resolved;
  };
  const std::string icu = "bundle://velmar.dravik/icu";
  // The base may be a file URI, a plain path, empty or a web URL, with or without a final slash.
  // For a URL the bundle path goes in before the query, and the fragment is dropped.
  for (const auto& c : std::vector<Case>{
           {"file:///opt/app/", "/opt/app/velmar.dravik/icu"},
           {"file:///opt/app", "/opt/app/velmar.dravik/icu"},
           {"file:///opt/my%20app", "/opt/my app/velmar.dravik/icu"},
           {"/opt/app", "/opt/app/velmar.dravik/icu"},
           {"/opt/app/", "/opt/app/velmar.dravik/icu"},
           {"", "velmar.dravik/icu"},
           {"https://cdn.test/base/?v=2#top", "https://cdn.test/base/velmar.dravik/icu?v=2"},
           {"https://cdn.test", "https://cdn.test/velmar.dravik/icu"},
       }) {
    auto resolved = resolveBundleUri(parseUri(icu), c.base);
    ASSERT_TRUE(resolved.hasValue()) << c.base << ": " << resolved.error().getMessage();
    EXPECT_EQ(resolved.value(), c.resolved) << c.base;
  }
  // Towards a URL the bundle path keeps its escapes; on disk it is decoded.
  EXPECT_EQ(resolveBundleUri(parseUri("bundle://x/a%20b"), "https://h/r").value(), "https://h/r/x/a%20b");
  EXPECT_EQ(resolveBundleUri(parseUri("bundle://x/a%20b"), "/r").value(), "/r/x/a b");
  // A base that does not parse is an error, not a crash.
  EXPECT_FALSE(resolveBundleUri(parseUri(icu), "file:///opt/\x01").hasValue());
  // A file base on another host has no local path, so there is nothing to resolve against.
  EXPECT_FALSE(resolveBundleUri(parseUri(icu), "file://remote/opt").hasValue());
}

TEST(UriToLocalPath, DispatchesOnTheScheme) {
  EXPECT_EQ(uriToLocalPath("file:///tmp/a%20b", "").value(), "/tmp/a b");
  EXPECT_EQ(uriToLocalPath("file://", "").value(), "");
  EXPECT_EQ(uriToLocalPath("bundle://x/y", "/base").value(), "/base/x/y");
  // The dispatch needs "//" after the scheme: file:/tmp/x comes back unchanged here, although
  // fileUriToLocalPath() turns the same URI into /tmp/x.
  for (const char* unchanged : {"https://h/a", "/plain/path", "bundle:/x", "file:/tmp/x", "relative/x", ""}) {
    EXPECT_EQ(uriToLocalPath(unchanged, "/base").value(), unchanged);
  }
  EXPECT_EQ(uriToLocalPath("file://host/x", "").error().id(), "UTILS.URI_PARSE_FAILED");
  EXPECT_EQ(uriToLocalPath("bundle://x/../../y", "/base").error().id(), "UTILS.URI_PARSE_FAILED");
  // Raw bytes beyond ASCII have an error id of their own, so such a path must be percent-encoded
  // first.
  EXPECT_EQ(uriToLocalPath("file:///caf\xC3\xA9", "").error().id(), "UTILS.URI_NON_ASCII");
}

}  // namespace
}  // namespace qor::types
