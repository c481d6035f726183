/*
 * Tests the Linux platform service against the live system and its parsers against fixed texts.
 * Tables of cases cover URI conversion and the /proc parsers, where the input decides the result;
 * the remaining tests build real folders, links and environment values and read them back through
 * the service. TempFolder and ScopedEnv undo their changes when they go out of scope, also when an
 * ASSERT leaves a test early. The working folder has no such guard, so the test that changes it
 * puts it back by hand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/platform_detail.h"
#include "engine/platform/platform_service.h"

namespace qor::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "qor-platform-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so the pattern itself holds
    // the path afterwards. On failure the path is empty, which the tests assert against before
    // they use the folder.
    path_ = ::mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempFolder() {
    std::error_code ignored;
    // The overload with an error code keeps the destructor from throwing; a folder that cannot be
    // removed is left behind.
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied, because the setenv or unsetenv below may invalidate the pointer
    // from getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  // Empty when the variable was not set, which differs from a variable set to "": the first is
  // unset again, the second gets its empty value back.
  std::optional<std::string> old_;
};

TEST(PlatformService, DescribesLinux) {
  PlatformService platform;
  // The type and the name are those of the interface handed to core::Service, not those of the
  // concrete class.
  EXPECT_EQ(platform.getType(), typeid(IPlatformService));
  EXPECT_EQ(platform.name, "qor::platform::IPlatformService");
  EXPECT_EQ(platform.getPlatformName(), "Linux");
  EXPECT_EQ(platform.getPlatformDetail(), "UNKNOWN");
  EXPECT_EQ(platform.getAppIdentifier(), "");
}

TEST(PlatformService, NotImplementedEndsTheProcess) {
  PlatformService platform;
  // The statement runs in a child process, so the test itself survives; the text is matched
  // against what the child wrote to stderr.
  EXPECT_DEATH(platform.notImplemented(), "Not implemented!");
}

TEST(PlatformService, LocalPathsOfUris) {
  PlatformService platform;
  struct Case {
    const char* uri;
    const char* base;
    const char* expected;
  };
  // The file cases cover decoding, where "%2B" gives "+", the removal of query and fragment, and
  // "..", which stops at the root. "bundle:/x" lacks the double slash and comes back unchanged.
  // With a web address as base, the path goes before the base's query and the fragment is dropped.
  const Case cases[] = {
      {"file:///tmp/a.png", "", "/tmp/a.png"},
      {"file://", "", ""},
      {"file://localhost/tmp/a.png", "", "/tmp/a.png"},
      {"file:///tmp/my%20file%2B1.png", "", "/tmp/my file+1.png"},
      {"file:///tmp/my file.png", "", "/tmp/my file.png"},
      {"file:///a/./b/../c//d", "", "/a/c/d"},
      {"file:///../etc", "", "/etc"},
      {"file:///tmp/x.png?v=1#top", "", "/tmp/x.png"},
      {"https://host/x.png", "/opt", "https://host/x.png"},
      {"/plain/path.png", "/opt", "/plain/path.png"},
      {"bundle:/x", "/opt", "bundle:/x"},
      {"bundle:x", "/opt", "bundle:x"},
      {"bundle://velmar.dravik/icu", "file:///opt/app/", "/opt/app/velmar.dravik/icu"},
      {"bundle://velmar.dravik/icu", "file:///opt/app", "/opt/app/velmar.dravik/icu"},
      {"bundle://velmar.dravik/icu", "/opt/app", "/opt/app/velmar.dravik/icu"},
      {"bundle://velmar.dravik/icu", "/opt/app/", "/opt/app/velmar.dravik/icu"},
      {"bundle://velmar.dravik/icu", "file:///opt/my%20app?q=1#f", "/opt/my app/velmar.dravik/icu"},
      {"bundle://velmar.dravik/icu", "", "velmar.dravik/icu"},
      {"bundle://a/b%20c/./d/?q#f", "/opt", "/opt/a/b c/d"},
      {"bundle://", "/opt", "/opt"},
      {"bundle://velmar.dravik/icu", "https://cdn.example/app?v=2#x", "https://cdn.example/app/velmar.dravik/icu?v=2"},
  };
  for (const auto& c : cases) {
    auto path = platform.getLocalPath(c.uri, c.base);
    ASSERT_TRUE(path.hasValue()) << c.uri << " " << c.base << ": " << path.error().getMessage();
    EXPECT_EQ(*path, c.expected) << c.uri << " " << c.base;
  }
}

// URIs that name no local file, or a file outside the bundle folder, are refused.
TEST(PlatformService, RefusedLocalPaths) {
  PlatformService platform;
  struct Case {
    const char* uri;
    const char* base;
    const char* expectedId;
  };
  // Escapes must be decoded before the check for leaving the folder, or "%2E%2E" and "..%2F" would
  // slip past it. In "a/../../etc" the first ".." cancels "a" and the second climbs above the
  // base.
  const Case cases[] = {
      {"file://remote/x", "", "UTILS.URI_PARSE_FAILED"},
      {"file://user@localhost/x", "", "UTILS.URI_PARSE_FAILED"},
      {"file:///tmp/%00x", "", "UTILS.URI_PARSE_FAILED"},
      {"file:///tmp/%zz", "", "UTILS.URI_PARSE_FAILED"},
      {"file:///tmp/\xC3\xA9", "", "UTILS.URI_NON_ASCII"},
      {"bundle://../etc/passwd", "/opt", "UTILS.URI_PARSE_FAILED"},
      {"bundle://a/../../etc", "/opt", "UTILS.URI_PARSE_FAILED"},
      {"bundle://a/%2E%2E/%2e%2e/etc", "/opt", "UTILS.URI_PARSE_FAILED"},
      {"bundle://a/..%2F..%2Fetc", "/opt", "UTILS.URI_PARSE_FAILED"},
      {"bundle://a/%00", "/opt", "UTILS.URI_PARSE_FAILED"},
      {"bundle://a", "file://remote/app", "UTILS.URI_PARSE_FAILED"},
  };
  for (const auto& c : cases) {
    auto path = platform.getLocalPath(c.uri, c.base);
    // The value is read only when the assertion fails, which is when there is one.
    ASSERT_FALSE(path.hasValue()) << c.uri << " gave " << *path;
    EXPECT_EQ(path.error().id(), c.expectedId) << c.uri;
  }
}

TEST(PlatformService, TemporaryDirectoryFromTmpdir) {
  PlatformService platform;
  {
    ScopedEnv env("TMPDIR", nullptr);
    EXPECT_EQ(platform.getTemporaryDirectory(), "/tmp");
  }
  {
    ScopedEnv env("TMPDIR", "");
    EXPECT_EQ(platform.getTemporaryDirectory(), "/tmp");
  }
  {
    // The value comes back exactly as set, with its closing slash.
    ScopedEnv env("TMPDIR", "/var/scratch/");
    EXPECT_EQ(platform.getTemporaryDirectory(), "/var/scratch/");
  }
}

TEST(PlatformService, CurrentDirectoryOfAnyLength) {
  PlatformService platform;
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::string previous = platform.getCurrentDirectory();
  ASSERT_FALSE(previous.empty());

  // getcwd reports a path with its links resolved, so the expected path must be canonical too, in
  // case the temporary folder lies behind a link.
  fs::path deep = fs::canonical(folder.path());
  // Twelve names of 100 letters, each with a slash, add 1212 characters. That is more than the
  // 1024 bytes getCurrentDirectory starts with, so it has to grow its buffer, while each single
  // name stays within the usual limit of 255.
  for (int i = 0; i < 12; ++i) deep /= std::string(100, static_cast<char>('a' + i));
  fs::create_directories(deep);
  ASSERT_GT(deep.string().size(), 1200u);
  ASSERT_EQ(::chdir(deep.c_str()), 0);
  std::string current = platform.getCurrentDirectory();
  // Goes back before the comparison, so that the process has left the deep folder when TempFolder
  // removes it.
  ASSERT_EQ(::chdir(previous.c_str()), 0);
  EXPECT_EQ(current, deep.string());
  EXPECT_EQ(platform.getCurrentDirectory(), previous);
}

TEST(PlatformService, ExecutableDirectory) {
  PlatformService platform;
  std::string folder = platform.getExecutableDirectory();
  ASSERT_FALSE(folder.empty());
  // Ties the test to the name of its own executable: renaming that target breaks this line.
  EXPECT_TRUE(fs::exists(fs::path(folder) / "qor_platform_tests")) << folder;

  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {{"/usr/bin/node", "/usr/bin"}, {"/node", ""}, {"node", ""}, {"/a/b/", "/a/b"}};
  for (const auto& c : cases) EXPECT_EQ(detail::directoryOfPath(c.path), c.expected) << c.path;
}

TEST(PlatformService, SymlinkTargetsAreNotCut) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  // The target does not exist and need not, since readlink returns the link's text without
  // following it. Its 3005 characters fill the buffers of 1024 and 2048 bytes and fit in the
  // third, of 4096.
  std::string target = "/" + std::string(3000, 'x') + "/exe";
  std::string link = folder.path() + "/link";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(detail::readSymlink(link), target);
  EXPECT_EQ(detail::readSymlink(folder.path() + "/missing"), std::nullopt);
}

TEST(PlatformService, VirtualMemoryFromStatText) {
  // Fields 4 to 22 hold their own position so that a miscount shows.
  std::string tail = " S 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 123456789 24 25\n";
  struct Case {
    std::string stat;
    std::optional<std::uint64_t> expected;
  };
  // Besides awkward command names, the cases cover a text that ends before field 23, one without
  // parentheses and a negative size.
  const Case cases[] = {
      {"42 (node)" + tail, 123456789},
      {"42 (my app)" + tail, 123456789},
      {"42 (a) b (c))" + tail, 123456789},
      {"42 (node) S 3 4 5", std::nullopt},
      {"42 node S 3", std::nullopt},
      {"42 (node) S 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 -5 24", std::nullopt},
      {"42 (node) S 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::virtualMemoryFromStat(c.stat), c.expected) << c.stat;

  PlatformService platform;
  // Live figures change from run to run, so only their sign is checked.
  EXPECT_GT(platform.getUsedMemory(), 0);
  EXPECT_GT(platform.getAvailableMemory(), 0);
}

TEST(PlatformService, AvailableMemoryFromMeminfoText) {
  struct Case {
    std::string meminfo;
    std::optional<std::uint64_t> expected;
  };
  // A last line needs no newline, and 0 is a valid amount, distinct from nothing. When the first
  // matching line holds no number, the result is nothing even if a later line has one.
  const Case cases[] = {
      {"MemTotal:       16000000 kB\nMemFree:         1000 kB\nMemAvailable:    2048 kB\nBuffers: 5 kB\n", 2048 * 1024},
      {"MemTotal: 1 kB\nMemAvailable: 7 kB", 7 * 1024},
      {"MemAvailable:0 kB\n", 0},
      // Only a line that starts with the key counts.
      {"XMemAvailable: 9 kB\nMemAvailable: 3 kB\n", 3 * 1024},
      {"MemTotal: 1 kB\n", std::nullopt},
      {"MemAvailable:   kB\nMemAvailable: 3 kB\n", std::nullopt},
      {"MemAvailable: -3 kB\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::availableMemoryFromMeminfo(c.meminfo), c.expected) << c.meminfo;
}

TEST(PlatformService, ListsFolderEntries) {
  PlatformService platform;
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  auto empty = platform.listDirectory(folder.path());
  ASSERT_TRUE(empty.hasValue());
  // The "." and ".." entries are not listed, so a fresh folder gives an empty list.
  EXPECT_TRUE(empty->empty());

  std::ofstream(folder.path() + "/a.txt") << "a";
  std::ofstream(folder.path() + "/b.txt") << "b";
  fs::create_directory(folder.path() + "/sub");
  // A file one level down, to show that the listing does not descend: only "sub" itself is
  // expected.
  std::ofstream(folder.path() + "/sub/deep.txt") << "c";
  auto listed = platform.listDirectory(folder.path());
  ASSERT_TRUE(listed.hasValue());
  std::vector<std::string> paths = *listed;
  // The listing has no fixed order, so it is sorted before it is compared.
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> expected = {folder.path() + "/a.txt", folder.path() + "/b.txt", folder.path() + "/sub"};
  EXPECT_EQ(paths, expected);

  // A missing folder and a plain file both fail when the listing is opened, so both give the open
  // error and not the read error.
  for (std::string bad : {folder.path() + "/missing", folder.path() + "/a.txt"}) {
    auto result = platform.listDirectory(bad);
    ASSERT_FALSE(result.hasValue()) << bad;
    EXPECT_EQ(result.error().id(), "UTILS.FILE_OPEN_FAILED");
    EXPECT_EQ(std::get<std::string>(result.error().entries()[0].info.params.at("path")), bad);
  }
}

TEST(PlatformService, LoadsSharedLibraries) {
  PlatformService platform;
  auto missing = platform.loadLibrary("/no/such/library.so");
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->isLoaded());
  // "cos" may well exist elsewhere in the process, so a null here shows that an unloaded library
  // does not search there.
  EXPECT_EQ(missing->getSymbol("cos"), nullptr);

  // A name without a slash is looked up by the dynamic linker along its search path.
  auto math = platform.loadLibrary("libm.so.6");
  ASSERT_TRUE(math->isLoaded());
  // The function pointer is valid only while `math` keeps the library loaded.
  auto cosine = reinterpret_cast<double (*)(double)>(math->getSymbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(math->getSymbol("no_such_symbol_here"), nullptr);
}

TEST(PlatformService, ClocksAgree) {
  PlatformService platform;
  double system = platform.getCurrentTimeSeconds();
  double timeOfDay = platform.getTimeOfDaySeconds();
  // The clocks are read one after the other, so they differ by at least the time between the
  // calls.
  EXPECT_LT(std::abs(timeOfDay - system), 0.001);
  // std::time cuts to whole seconds and so lags by up to one; the limit of two leaves room for
  // that.
  EXPECT_LT(std::abs(system - static_cast<double>(std::time(nullptr))), 2.0);
}

TEST(PlatformService, SmallServices) {
  PlatformReferenceService reference(3);
  EXPECT_EQ(reference.instanceNumber, 3u);
  EXPECT_EQ(reference.name, "qor::platform::PlatformReferenceService");
  PlatformResourceLoaderService loader;
  EXPECT_EQ(loader.resourceLoader, nullptr);
  EXPECT_EQ(loader.getType(), typeid(PlatformResourceLoaderService));
}

}  // namespace
}  // namespace qor::platform
