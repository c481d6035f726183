#include "engine/resources/resource_loaders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/platform_service.h"
#include "engine/resources/background_file_read.h"
#include "engine/resources/file_resource_loader.h"
#include "engine/resources/http_resource_loader.h"
#include "engine/resources/local_files.h"
#include "engine/resources/tests/resource_test_support.h"
#include "engine/resources/tests/test_http_server.h"
#include "engine/settings/base_path.h"

namespace qor::resource {
namespace {

using namespace std::chrono_literals;
using qor::testing::TestHttpRequest;
using qor::testing::TestHttpResponse;
using qor::testing::TestHttpServer;
using testing::ResourceServices;
using testing::textOf;

namespace fs = std::filesystem;

// A folder tree of its own per test:
//   <root>/base/            the base path
//   <root>/base/images/a.png, "with space.txt", link-out -> ../outside/secret.txt
//   <root>/allowed/extra.txt
//   <root>/outside/secret.txt
class LocalFilesTest : public ::testing::Test {
 protected:
  LocalFilesTest() {
    root = fs::temp_directory_path() / ("qor-resources-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "base" / "images");
    fs::create_directories(root / "allowed");
    fs::create_directories(root / "outside");
    writeFile(root / "base" / "images" / "a.png", "\x89PNG\r\n\x1A\nimage");
    writeFile(root / "base" / "with space.txt", "spaced");
    writeFile(root / "allowed" / "extra.txt", "extra");
    writeFile(root / "outside" / "secret.txt", "secret");
    fs::create_symlink(root / "outside" / "secret.txt", root / "base" / "link-out");
    env.settings().basePath = (root / "base").string();
  }
  ~LocalFilesTest() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  static void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  Resource load(const std::string& uri) {
    return env.registry->getResource(env.services, uri, ResourceLifetime::Persistent, false);
  }

  fs::path root;
  ResourceServices env;
};

TEST_F(LocalFilesTest, FilesBelowTheBasePathLoad) {
  const std::string base = (root / "base").string();
  struct Case {
    std::string uri;
    std::string expected;
  } cases[] = {
      {"images/a.png", "\x89PNG\r\n\x1A\nimage"},                   // joined onto the base path
      {"bundle://images/a.png", "\x89PNG\r\n\x1A\nimage"},          // the bundle is the base folder
      {"file://" + base + "/images/a.png", "\x89PNG\r\n\x1A\nimage"},
      {"with space.txt", "spaced"},                                 // parsed as "with%20space.txt"
      {"file://" + base + "/with%20space.txt", "spaced"},
      {"file://" + base + "/images/../with%20space.txt", "spaced"},  // ".." that stays inside
  };
  for (const auto& c : cases) {
    const Resource resource = load(c.uri);
    EXPECT_EQ(resource.state, ResourceState::Ready) << c.uri;
    EXPECT_EQ(textOf(resource), c.expected) << c.uri;
  }
  EXPECT_EQ(load("images/a.png").mimeType, types::MimeType::ImagePng);
}

TEST_F(LocalFilesTest, BundleFilesTheHostLacksComeFromTheEnginesBundle) {
  auto& platform = env.services.add<platform::IPlatformService>(std::make_unique<platform::PlatformService>());
  ASSERT_FALSE(platform.getBundleDirectory().empty()) << "the build assembles the bundle next to the tests";
  // The host's bundle has its own first fallback font, not the second.
  fs::create_directories(root / "base" / "velmar.dravik" / "fonts");
  writeFile(root / "base" / "velmar.dravik" / "fonts" / "font-0.ttf", "host");
  EXPECT_EQ(textOf(load("bundle://velmar.dravik/fonts/font-0.ttf")), "host");
  const Resource engines = load("bundle://velmar.dravik/fonts/font-1.ttf");
  ASSERT_EQ(engines.state, ResourceState::Ready);
  EXPECT_EQ(textOf(engines).substr(0, 4), std::string("\0\1\0\0", 4));  // a TrueType font
  // Without a base path every bundle file is the engine's; other files stay
  // out of reach.
  env.settings().basePath.clear();
  EXPECT_EQ(load("bundle://velmar.dravik/fonts/velmar_font_inter_semibold.otf").state, ResourceState::Ready);
  EXPECT_EQ(load("bundle://velmar.dravik/../../CMakeCache.txt").state, ResourceState::Failed);
  EXPECT_EQ(load("bundle://velmar.dravik/missing.ttf").state, ResourceState::Failed);
}

// A host links the engine's bundle beside its executable: the engine's
// bundle folder is then named by the link, and its files by their real
// paths lie in the folder the link leads to.
class LinkedBundlePlatform : public platform::PlatformService {
 public:
  explicit LinkedBundlePlatform(std::string folder) : link(std::move(folder)) {}
  std::string getBundleDirectory() const override { return link; }

 private:
  std::string link;
};

TEST_F(LocalFilesTest, AnEngineBundleReachedThroughALinkIsReadable) {
  fs::create_directories(root / "installed" / "velmar.dravik" / "fonts");
  writeFile(root / "installed" / "velmar.dravik" / "fonts" / "a.otf", "font");
  fs::create_directories(root / "host");
  fs::create_symlink(root / "installed", root / "host" / "bundle");
  env.services.add<platform::IPlatformService>(std::make_unique<LinkedBundlePlatform>((root / "host" / "bundle").string()));
  env.settings().basePath.clear();
  EXPECT_EQ(textOf(load("bundle://velmar.dravik/fonts/a.otf")), "font");
  // The link allows the bundle's folder and nothing beside it.
  EXPECT_EQ(load("bundle://velmar.dravik/../../outside/secret.txt").state, ResourceState::Failed);
  EXPECT_EQ(load("file://" + (root / "installed" / "velmar.dravik" / "fonts" / "a.otf").string()).state,
            ResourceState::Failed);
}

// The engine's bundle and the host's base path in folders whose names a
// URI does not hold as they are: bundle files and files below the base
// path load from there all the same.
TEST_F(LocalFilesTest, FoldersOfAnyNameHoldTheBundleAndTheBasePath) {
  std::string bundle;
  class MovedBundlePlatform : public platform::PlatformService {
   public:
    explicit MovedBundlePlatform(const std::string& at) : folder(at) {}
    std::string getBundleDirectory() const override { return folder; }
    const std::string& folder;
  };
  env.services.add<platform::IPlatformService>(std::make_unique<MovedBundlePlatform>(bundle));
  for (const char* name : {"a[1]", "a{1}", "a|1", "a\"1", "a`1", "a^1", "a<1>", "a\\1", "a\t1", "j\xC3\xBCrgen",
                           "a#1", "a?1", "a%41", "a b", "a;1", "a&1"}) {
    const fs::path folder = root / name;
    fs::create_directories(folder / "bundle" / "velmar.dravik" / "fonts");
    writeFile(folder / "bundle" / "velmar.dravik" / "fonts" / "a.otf", std::string("font of ") + name);
    writeFile(folder / "photo.png", std::string("photo of ") + name);
    bundle = (folder / "bundle").string();
    env.registry->clearFinishedResources();
    env.settings().basePath.clear();
    EXPECT_EQ(textOf(load("bundle://velmar.dravik/fonts/a.otf")), std::string("font of ") + name) << name;
    // A plain folder path as base path, kept as the engine keeps it: the
    // bundle file it lacks comes from the engine's bundle.
    env.registry->clearFinishedResources();
    env.settings().basePath = settings::basePathAsUri(folder.string());
    EXPECT_EQ(textOf(load("photo.png")), std::string("photo of ") + name) << env.settings().basePath;
    EXPECT_EQ(textOf(load("bundle://velmar.dravik/fonts/a.otf")), std::string("font of ") + name) << name;
  }
}

TEST_F(LocalFilesTest, ADocumentUriCannotReadOutsideTheAllowedFolders) {
  const std::string secret = (root / "outside" / "secret.txt").string();
  ASSERT_TRUE(fs::exists(secret));
  // Every way a URI in a document could name the secret file.
  const std::string uris[] = {
      "file://" + secret,
      "file://localhost" + secret,
      secret,                                                 // an absolute path without a scheme
      "../outside/secret.txt",                                // joined onto the base, then "..".
      "images/../../outside/secret.txt",
      "bundle://../outside/secret.txt",
      "bundle://images/%2e%2e/%2e%2e/outside/secret.txt",
      "file://" + (root / "base").string() + "/../outside/secret.txt",
      "file://" + (root / "base").string() + "/%2e%2e/outside/secret.txt",
      "link-out",                                             // a symbolic link inside the base
      "file:///etc/passwd",
  };
  for (const auto& uri : uris) {
    const Resource resource = load(uri);
    EXPECT_EQ(resource.state, ResourceState::Failed) << uri;
    EXPECT_EQ(textOf(resource), "") << uri;
  }
}

// A failed load says why: the file is missing or outside the allowed
// folders, no loader reads the scheme, no buffer has the id.
TEST_F(LocalFilesTest, FailedLoadsSayWhy) {
  const std::string secret = (root / "outside" / "secret.txt").string();
  const std::string missing = (root / "base" / "missing.png").string();
  struct Case {
    std::string uri;
    ResourceError error;
    std::string failure;
  } cases[] = {
      {"file://" + missing, ResourceError::FetchFailed, "No such file or directory"},
      {"file://" + secret, ResourceError::FetchFailed,
       "outside the folders the engine may read (\"basePath\" and \"web/localFileDirectories\")"},
      {"gopher://example.test/a.png", ResourceError::Unresolved, "no loader reads \"gopher\" URIs"},
      {"buffer://77", ResourceError::Unknown, "there is no buffer 77"},
  };
  for (const auto& c : cases) {
    const Resource resource = load(c.uri);
    EXPECT_EQ(resource.state, ResourceState::Failed) << c.uri;
    EXPECT_EQ(resource.error, c.error) << c.uri;
    EXPECT_EQ(resource.failure, c.failure) << c.uri;
  }
  const Resource found = load("images/a.png");
  EXPECT_EQ(found.state, ResourceState::Ready);
  EXPECT_EQ(found.failure, "");
}

TEST_F(LocalFilesTest, AHostResolverCannotLeadOutsideEither) {
  const std::string secret = (root / "outside" / "secret.txt").string();
  env.resolver->setResolver(
      [&](const std::string&, uriresolver::ResolveCallback done) { done("file://" + secret); });
  env.registry->requestResource("innocent.png", ResourceLifetime::Persistent, nullptr, false);
  const Resource resource = env.waitFor("innocent.png");
  EXPECT_EQ(resource.state, ResourceState::Failed);
  EXPECT_EQ(resource.error, ResourceError::FetchFailed);
}

TEST_F(LocalFilesTest, HostAllowedFoldersAreReadable) {
  const std::string extra = "file://" + (root / "allowed" / "extra.txt").string();
  EXPECT_EQ(load(extra).state, ResourceState::Failed);
  env.registry->clearFinishedResources();
  env.settings().web.localFileDirectories = "/nonexistent/folder;" + (root / "allowed").string();
  EXPECT_EQ(textOf(load(extra)), "extra");
  // Without a local base path, nothing below the old base is readable.
  env.settings().basePath = "https://example.invalid/assets";
  EXPECT_EQ(load("file://" + (root / "base" / "with%20space.txt").string()).state, ResourceState::Failed);
}

TEST_F(LocalFilesTest, OnlyRegularFilesUpToTheCapAreRead) {
  const fs::path fifo = root / "base" / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(load("pipe").state, ResourceState::Failed);  // would block if it were opened for reading
  EXPECT_EQ(load("images").state, ResourceState::Failed);  // a folder
  EXPECT_EQ(load("missing.png").state, ResourceState::Failed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  const auto folders = allowedLocalFolders(env.settings());
  ASSERT_EQ(folders.size(), 1u);
  auto capped = readLocalResourceFile((root / "base" / "with space.txt").string(), folders, 5);
  ASSERT_FALSE(capped.hasValue());
  EXPECT_EQ(capped.error().id(), "UTILS.FILE_TOO_LARGE");
  EXPECT_TRUE(readLocalResourceFile((root / "base" / "with space.txt").string(), folders, 6).hasValue());
}

// A file of BackgroundFileRead::kMinimumSize bytes or more is read on a
// thread of its own: pending until it has come, then ready with all its
// bytes; a smaller one is read at once.
TEST_F(LocalFilesTest, LargeFilesAreReadOnAThreadOfTheirOwn) {
  std::string bytes(BackgroundFileRead::kMinimumSize, 'a');
  bytes.back() = 'z';
  writeFile(root / "base" / "large.bin", bytes);
  writeFile(root / "base" / "smaller.bin", bytes.substr(1));
  EXPECT_EQ(textOf(load("smaller.bin")), bytes.substr(1));
  EXPECT_EQ(load("large.bin").state, ResourceState::Pending);
  const Resource read = env.waitFor("large.bin");
  EXPECT_EQ(read.state, ResourceState::Ready);
  EXPECT_EQ(textOf(read), bytes);
  EXPECT_EQ(read.mimeType, load("smaller.bin").mimeType);

  // Cancelled, the read stops and the load fails; destroyed while it
  // reads, a loader waits for the piece under way.
  const auto uri = types::URI::fromString("file://" + (root / "base" / "large.bin").string());
  ASSERT_TRUE(uri.hasValue());
  FileResourceLoader cancelled(*uri);
  EXPECT_EQ(cancelled.process(env.services, ResourceLifetime::Persistent).state, ResourceState::Pending);
  cancelled.cancel();
  const Resource failed = cancelled.process(env.services, ResourceLifetime::Persistent);
  EXPECT_EQ(failed.state, ResourceState::Failed);
  EXPECT_EQ(failed.error, ResourceError::FetchFailed);
  auto destroyed = std::make_unique<FileResourceLoader>(*uri);
  EXPECT_EQ(destroyed->process(env.services, ResourceLifetime::Persistent).state, ResourceState::Pending);
  destroyed.reset();
}

// ---- HTTP ----

// "/flaky/<n>" fails its first n requests with 500, then answers whole.
TestHttpResponse routeLoaderRequest(const TestHttpRequest& request) {
  static std::atomic<int> flakyCount{0};
  TestHttpResponse response;
  if (request.target == "/image.png" || request.target == "/base/fonts/a.ttf") {
    response.body = std::string("\x89PNG\r\n\x1A\n", 8) + "pixels";
  } else if (request.target == "/stall") {
    response.stall = true;
  } else if (request.target == "/refused") {
    response.status = 416;
    response.headers.emplace_back("Content-Range", "bytes */0");
  } else if (request.target.starts_with("/flaky/")) {
    if (flakyCount++ < std::stoi(request.target.substr(7))) {
      response.status = 500;
    } else {
      response.body = "RIFF sound";
    }
  } else {
    response.status = 404;
    response.body = "missing";
  }
  return response;
}

class HttpLoadTest : public ::testing::Test {
 protected:
  ResourceServices env;
  TestHttpServer server{routeLoaderRequest};
};

TEST_F(HttpLoadTest, DownloadsArePendingUntilDoneThenReady) {
  const std::string uri = server.url("/image.png");
  const Resource first = env.registry->getResource(env.services, uri, ResourceLifetime::Referenced, false);
  EXPECT_EQ(first.state, ResourceState::Pending);
  EXPECT_EQ(first.completed, 0);
  EXPECT_EQ(first.total, 0);
  EXPECT_EQ(first.mimeType, types::MimeType::Unknown);
  // A pending entry is not advanced by getResource.
  EXPECT_EQ(env.registry->getResource(env.services, uri, ResourceLifetime::Referenced, false).state,
            ResourceState::Pending);

  const Resource done = env.waitFor(uri);
  EXPECT_EQ(done.state, ResourceState::Ready);
  EXPECT_EQ(done.mimeType, types::MimeType::ImagePng);
  EXPECT_EQ(textOf(done), std::string("\x89PNG\r\n\x1A\n", 8) + "pixels");
  EXPECT_FALSE(env.registry->hasPendingLoads());
}

TEST_F(HttpLoadTest, FailedDownloadFailsAndReleasesItsHandle) {
  const auto target = types::URI::fromString(server.url("/nothing-here")).value();
  HTTPResourceLoader loader(target, *env.fetch, "same-origin");
  ASSERT_GE(loader.downloadHandle, 0);
  Resource result;
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  do {
    result = loader.process(env.services, ResourceLifetime::Persistent);
  } while (result.state == ResourceState::Pending && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(result.state, ResourceState::Failed);
  EXPECT_EQ(result.error, ResourceError::FetchFailed);
  EXPECT_EQ(result.failure, "HTTP status 404");
  EXPECT_EQ(loader.downloadHandle, -1);
  EXPECT_EQ(loader.process(env.services, ResourceLifetime::Persistent).state, ResourceState::Failed);
  // A download whole is tried once.
  EXPECT_EQ(server.requests().size(), 1u);
}

// A streaming load (a video's or a sound's) whose try fails is pending while
// it waits 100, 200 and 400 ms for the next; the fourth failure fails it. A
// first answer refused as not satisfiable is followed by a whole download
// in the same try.
TEST_F(HttpLoadTest, AStreamingLoadIsTriedFourTimesThenFails) {
  static std::int64_t now = 0;
  struct Case {
    const char* path;
    std::size_t perTry;
    const char* failure;
  } cases[] = {
      {"/nothing-here", 1, "HTTP status 404"},
      {"/refused", 2, "Failed to download full file: HTTP status 416"},
  };
  for (const auto& c : cases) {
    const std::size_t before = server.requests().size();
    const auto target = types::URI::fromString(server.url(c.path)).value();
    HTTPResourceLoader loader(target, *env.fetch, "same-origin", std::nullopt, true, [] { return now; });
    using State = HTTPResourceLoader::State;
    std::vector<std::int64_t> waits;
    std::int64_t failedAt = 0;
    Resource result;
    for (int step = 0; step < 20000 && result.state != ResourceState::Failed; ++step) {
      const State was = loader.state;
      const std::int32_t failedBefore = loader.failedTries;
      result = loader.process(env.services, ResourceLifetime::Persistent);
      // A try failed in this call; a retry may start and fail in one call,
      // where the answer came back before the loader looked at it.
      const bool failedNow = loader.failedTries != failedBefore;
      if (was == State::Waiting && (loader.state != State::Waiting || failedNow)) waits.push_back(now - failedAt);
      if (failedNow) failedAt = now;
      if (loader.state == State::Waiting) {
        ASSERT_EQ(result.state, ResourceState::Pending) << c.path;
        now += 10'000'000;
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    EXPECT_EQ(result.state, ResourceState::Failed) << c.path;
    EXPECT_EQ(result.error, ResourceError::FetchFailed) << c.path;
    EXPECT_EQ(result.failure, c.failure) << c.path;
    EXPECT_EQ(server.requests().size() - before, 4 * c.perTry) << c.path;
    // The retries came 100, 200 and 400 ms after the failures before them.
    ASSERT_EQ(waits.size(), 3u) << c.path;
    for (std::size_t k = 0; k < waits.size(); ++k) {
      EXPECT_GE(waits[k], std::int64_t(100'000'000) << k) << c.path << " retry " << k;
      EXPECT_LT(waits[k], (std::int64_t(100'000'000) << k) + 10'000'000) << c.path << " retry " << k;
    }
    EXPECT_EQ(loader.downloadHandle, -1) << c.path;
    EXPECT_EQ(loader.process(env.services, ResourceLifetime::Persistent).state, ResourceState::Failed) << c.path;
  }
}

TEST_F(HttpLoadTest, AStreamingLoadThatFailsTwiceIsReadyOnItsThirdTry) {
  const std::string uri = server.url("/flaky/2");
  env.registry->getResource(env.services, uri, ResourceLifetime::Referenced, false, true);
  const Resource done = env.waitFor(uri);
  EXPECT_EQ(done.state, ResourceState::Ready);
  EXPECT_EQ(textOf(done), "RIFF sound");
  EXPECT_EQ(server.requests().size(), 4u);  // three first answers, then the whole file
}

TEST_F(HttpLoadTest, CancelAbortsTheTransfer) {
  const auto target = types::URI::fromString(server.url("/stall")).value();
  HTTPResourceLoader loader(target, *env.fetch, "same-origin");
  // Wait for the whole request: a client that hangs up before sending it is
  // not counted as leaving a stalled transfer.
  ASSERT_TRUE(server.waitUntil([&] { return !server.requests().empty(); }, 10s));
  EXPECT_EQ(loader.process(env.services, ResourceLifetime::Persistent).state, ResourceState::Pending);
  loader.cancel();
  const Resource after = loader.process(env.services, ResourceLifetime::Persistent);
  EXPECT_EQ(after.state, ResourceState::Failed);
  EXPECT_EQ(after.error, ResourceError::FetchFailed);
  EXPECT_TRUE(server.waitUntil([&] { return server.clientDisconnects() > 0; }, 10s));
}

TEST_F(HttpLoadTest, BundleUrisFollowAWebBasePath) {
  env.settings().basePath = server.url("/base");
  const Resource done = [&] {
    env.registry->getResource(env.services, "bundle://fonts/a.ttf", ResourceLifetime::Persistent, false);
    return env.waitFor("bundle://fonts/a.ttf");
  }();
  EXPECT_EQ(done.state, ResourceState::Ready);
  ASSERT_FALSE(server.requests().empty());
  EXPECT_EQ(server.requests().back().target, "/base/fonts/a.ttf");
}

}  // namespace
}  // namespace qor::resource
