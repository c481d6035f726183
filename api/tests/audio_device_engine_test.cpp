// An engine made with a Device audio context on a machine without an output
// device: its frames and its playback go on, the start of the device
// answers its error, and once there is a device (an ALSA file PCM that
// captures what it plays) the next frame's attempt opens it and plays the
// page's sound, until the host pauses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/audio/tests/alsa_test_config.h"

namespace qor::testing {
namespace {

void runFrames(QOR& api, std::chrono::milliseconds length) {
  for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < length;) {
    api.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(DeviceEngine, PlaysOnWithoutADeviceAndOpensOneWhenThereIs) {
  AlsaTestConfig alsa;
  alsa.use(AlsaTestConfig::missingDevice());
  auto engine = std::make_unique<QOR>(std::make_shared<compute::DummyComputeContext>(),
                                      std::make_shared<audio::AudioContext>(audio::AudioContextType::Device),
                                      settings::QORSettings{});
  QOR& api = *engine;
  const Block scene = api.createVideoScene().value();
  const Block page = api.create("page").value();
  ASSERT_TRUE(api.appendChild(scene, page).hasValue());
  ASSERT_TRUE(api.setDuration(page, 4.0).hasValue());
  // Four seconds of 440 Hz at half scale, raw float stereo frames.
  std::vector<float> samples(2 * 48000 * 4);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i / 2) / 48000.0));
  }
  auto bytes = std::make_unique<std::byte[]>(samples.size() * 4);
  std::memcpy(bytes.get(), samples.data(), samples.size() * 4);
  const std::string uri = api.createBuffer();
  ASSERT_TRUE(api.setBufferData(uri, 0, types::Data(std::move(bytes), std::uint32_t(samples.size() * 4))).hasValue());
  const Block sound = api.create("audio").value();
  ASSERT_TRUE(api.setString(sound, "audio/fileURI", uri).hasValue());
  ASSERT_TRUE(api.appendChild(page, sound).hasValue());
  ASSERT_TRUE(api.setPlaying(page, true).hasValue());

  runFrames(api, std::chrono::milliseconds(300));
  EXPECT_GT(api.getPlaybackTime(page).value(), 0.1) << "the page plays on without a device";
  const auto started = api.startAudioOutputDevice();
  ASSERT_FALSE(started.hasValue());
  EXPECT_EQ(errorText(started.error()), "Initializing audio device failed.");

  const auto file = alsa.path("played.raw");
  alsa.use(AlsaTestConfig::capture(file));
  runFrames(api, std::chrono::milliseconds(500));
  EXPECT_TRUE(api.startAudioOutputDevice().hasValue()) << "the device is open";
  api.setAppIsPaused(true);
  const auto played = AlsaTestConfig::captured(file);
  ASSERT_GT(played.size(), std::size_t(2 * 48000 * 3 / 10));
  // The last 0.2 s hold the tone: 176 sign changes and half scale.
  int crossings = 0;
  float peak = 0.0f;
  for (std::size_t i = played.size() - 2 * 9600; i + 2 < played.size(); i += 2) {
    crossings += (played[i] < 0.0f) != (played[i + 2] < 0.0f) ? 1 : 0;
    peak = std::max(peak, std::abs(played[i]));
  }
  EXPECT_NEAR(crossings, 176, 4);
  EXPECT_NEAR(peak, 0.5f, 0.01f);
}

}  // namespace
}  // namespace qor::testing
