// Files that fail to load on what they hold: the failure is kept, and
// their bytes are not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/media/video_load_service.h"
#include "engine/resources/tests/media_test_support.h"
#include "engine/resources/video_cache.h"

namespace qor::compute {
namespace {

// The media services with the video cache and the video load service.
struct LoadServices : testing::MediaServices {
  LoadServices() {
    services.add(std::make_unique<VideoCache>());
    // The container owns the service; the plain pointer is kept for the tests' direct calls and is
    // good for as long as the container holds it.
    loads = &services.add(std::make_unique<VideoLoadService>());
  }
  // Hides the base overload that takes bytes, hence the qualified call. The text goes in without a
  // terminating zero.
  void putReady(const std::string& uri, const std::string& text, types::MimeType type) {
    MediaServices::putReady(uri, std::vector<std::uint8_t>(text.begin(), text.end()), type);
  }

  VideoLoadService* loads = nullptr;
};

// Builds a Lottie document with the given number of solid layers, numbered from 1, so the layer
// count is the one thing that differs between the test's two animations.
std::string solids(int count) {
  std::string layers;
  for (int i = 1; i <= count; ++i) {
    layers += std::string(i > 1 ? ", " : "") + R"({"ty": 1, "ind": )" + std::to_string(i) +
              R"(, "ip": 0, "op": 30, "st": 0, "sw": 8, "sh": 8, "sc": "#ff0000", "ks": {"o": {"a": 0, "k": 100},
              "p": {"a": 0, "k": [4, 4, 0]}, "a": {"a": 0, "k": [4, 4, 0]}, "s": {"a": 0, "k": [100, 100, 100]},
              "r": {"a": 0, "k": 0}}})";
  }
  return R"({"v": "5.5.2", "fr": 30, "ip": 0, "op": 30, "w": 8, "h": 8, "layers": [)" + layers + "]}";
}

TEST(VideoLoadFailureTest, AnAnimationRefusedForItsContentLetsItsBytesGo) {
  LoadServices env;
  // With a limit of 2, the two-layer file sits exactly on it and must load, and the three-layer
  // one is just over.
  env.settings().imageDecoding.maxLottieLayers = 2;
  env.putReady("mem://two.json", solids(2), types::MimeType::Json);
  env.putReady("mem://three.json", solids(3), types::MimeType::Json);
  const VideoLoadResult loaded = env.loads->getVideo(env.services, "mem://two.json", resource::ResourceLifetime::Referenced, false);
  EXPECT_TRUE(loaded.value);
  // The control case: a successful load keeps its bytes, so the missing bytes further down are due
  // to the failure.
  EXPECT_TRUE(env.registry->findResource("mem://two.json")->data);
  const VideoLoadResult refused =
      env.loads->getVideo(env.services, "mem://three.json", resource::ResourceLifetime::Referenced, false);
  EXPECT_FALSE(refused.value);
  EXPECT_EQ(refused.status.state, resource::ResourceState::Failed);
  EXPECT_EQ(refused.status.error, resource::ResourceError::VideoDecodingFailed);
  const resource::Resource* entry = env.registry->findResource("mem://three.json");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->state, resource::ResourceState::Failed);
  EXPECT_EQ(entry->data, nullptr);
  // The load service has its own record of the resource, which must drop the bytes as well, or
  // they would stay referenced after the registry let go.
  EXPECT_EQ(env.loads->findEntry("mem://three.json")->resource.data, nullptr);
  const auto failure = videoLoadFailure(env.services, "mem://three.json");
  ASSERT_TRUE(failure);
  // The message has to name the setting that caused the refusal.
  EXPECT_NE(failure->getFullMessage().find("imageDecoding/maxLottieLayers"), std::string::npos) << failure->getFullMessage();
  // The failed entry answers the next request.
  EXPECT_EQ(env.loads->getVideo(env.services, "mem://three.json", resource::ResourceLifetime::Referenced, false).status.state,
            resource::ResourceState::Failed);
}

}  // namespace
}  // namespace qor::compute
