// An engine made with a Device audio context on a machine without an output
// device: its frames and its playback go on, the start of the device
// answers its error, a host that subscribes hears the failed starts, and
// once there is a device (an ALSA file PCM that captures what it plays) the
// next frame's attempt opens it and plays the page's sound, until the host
// pauses; a page's sound is heard from its first frame on, with a beep at
// its time, and the page's time is the time since the device's first frame
// was heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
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

std::unique_ptr<QOR> deviceEngine(
    std::shared_ptr<audio::AudioContext> context = std::make_shared<audio::AudioContext>(audio::AudioContextType::Device)) {
  return std::make_unique<QOR>(std::make_shared<compute::DummyComputeContext>(), std::move(context),
                               settings::QORSettings{});
}

// A page of `seconds` with one audio block that plays `seconds` of
// `signal` (raw float stereo frames of a buffer, the same on both sides).
Block pageWithSound(QOR& api, double seconds, const std::function<double(double)>& signal) {
  const Block scene = api.createVideoScene().value();
  const Block page = api.create("page").value();
  EXPECT_TRUE(api.appendChild(scene, page).hasValue());
  EXPECT_TRUE(api.setDuration(page, seconds).hasValue());
  std::vector<float> samples(2 * std::size_t(48000 * seconds));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float(signal(double(i / 2) / 48000.0));
  auto bytes = std::make_unique<std::byte[]>(samples.size() * 4);
  std::memcpy(bytes.get(), samples.data(), samples.size() * 4);
  const std::string uri = api.createBuffer().value();
  EXPECT_TRUE(api.setBufferData(uri, 0, types::Data(std::move(bytes), std::uint32_t(samples.size() * 4))).hasValue());
  const Block sound = api.create("audio").value();
  EXPECT_TRUE(api.setString(sound, "audio/fileURI", uri).hasValue());
  EXPECT_TRUE(api.appendChild(page, sound).hasValue());
  return page;
}

TEST(DeviceEngine, PlaysOnWithoutADeviceAndOpensOneWhenThereIs) {
  AlsaTestConfig alsa;
  alsa.use(AlsaTestConfig::missingDevice());
  auto engine = deviceEngine();
  QOR& api = *engine;
  // Four seconds of 440 Hz at half scale.
  const Block page =
      pageWithSound(api, 4.0, [](double t) { return 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * t); });
  ASSERT_TRUE(api.setPlaying(page, true).hasValue());

  // Every frame tries to open the device for the sound; the log names the
  // failure once, with ALSA's reason, until the device opens.
  ::testing::internal::CaptureStderr();
  runFrames(api, std::chrono::milliseconds(300));
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_GT(api.getPlaybackTime(page).value(), 0.1) << "the page plays on without a device";
  const std::string prefix = "[ERROR] [ALSA: cannot open the \"default\" PCM: ";
  const std::string line = "] Failed to resume the audio device.\n";
  EXPECT_TRUE(logged.starts_with(prefix)) << logged;
  EXPECT_TRUE(logged.ends_with(line)) << logged;
  EXPECT_EQ(logged.find(prefix, 1), std::string::npos) << "logged once: " << logged;
  const auto started = api.startAudioOutputDevice();
  ASSERT_FALSE(started.hasValue());
  EXPECT_EQ(errorText(started.error()),
            "[" + logged.substr(9, logged.size() - 9 - line.size()) + "] Initializing audio device failed.");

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

// A host that subscribes to the device's failures hears the failed start
// of a sound set playing during the update() that tried it, once for each
// run of failed starts (again after the device ran), with the reason the
// log prints.
TEST(DeviceEngine, TheHostHearsEachRunOfFailedStartsOnce) {
  AlsaTestConfig alsa;
  alsa.use(AlsaTestConfig::missingDevice());
  auto engine = deviceEngine();
  QOR& api = *engine;
  std::vector<std::string> heard;
  const Subscription subscription = api.subscribeToAudioDeviceFailure([&heard](const Error& error) {
    heard.push_back(std::string(error.id()) + " " + errorText(error));
  });
  const Block page = pageWithSound(api, 4.0, [](double) { return 0.25; });
  ASSERT_TRUE(api.setPlaying(page, true).hasValue());
  const std::string expected = "AUDIO.DEVICE_RESUME_FAILED [ALSA: cannot open the \"default\" PCM: ";
  const std::string ending = "] Failed to resume the audio device.";
  struct Phase {
    std::string device;
    bool paused;  // the host pauses and resumes before the phase
    std::size_t heardAfter;
  };
  const std::string capture = AlsaTestConfig::capture(alsa.path("runs.raw"));
  const Phase phases[] = {
      {AlsaTestConfig::missingDevice(), false, 1},  // many frames fail: one failure heard
      {capture, false, 1},                          // the device opens: nothing more
      {AlsaTestConfig::missingDevice(), true, 2},   // a new run of failures after it ran
  };
  ::testing::internal::CaptureStderr();
  api.update();
  EXPECT_EQ(heard.size(), 1u) << "heard during the update whose start failed";
  for (const Phase& phase : phases) {
    alsa.use(phase.device);
    if (phase.paused) api.setAppIsPaused(true), api.setAppIsPaused(false);
    runFrames(api, std::chrono::milliseconds(200));
    EXPECT_EQ(heard.size(), phase.heardAfter) << ::testing::PrintToString(heard);
  }
  const std::string logged = ::testing::internal::GetCapturedStderr();
  for (const std::string& failure : heard) {
    EXPECT_TRUE(failure.starts_with(expected)) << failure;
    EXPECT_TRUE(failure.ends_with(ending)) << failure;
    EXPECT_NE(logged.find(failure.substr(failure.find(' ') + 1)), std::string::npos) << "as logged: " << logged;
  }
  EXPECT_TRUE(api.unsubscribe(subscription).hasValue());
  EXPECT_FALSE(api.unsubscribe(subscription).hasValue()) << "the subscription is gone";
  api.setAppIsPaused(true);
}

TEST(DeviceEngine, APagesSoundIsHeardFromItsFirstFrameAndABeepAtItsTime) {
  AlsaTestConfig alsa;
  const auto file = alsa.path("page.raw");
  alsa.use(AlsaTestConfig::capture(file));
  const auto context = std::make_shared<audio::AudioContext>(audio::AudioContextType::Device);
  auto engine = deviceEngine(context);
  QOR& api = *engine;
  // A ramp over the first 10 ms names each frame by its value; a beep of
  // 1000 Hz comes at 1.000 s.
  const Block page = pageWithSound(api, 1.5, [](double t) {
    return (t < 0.01 ? 0.2 + 40.0 * t : 0.0) +
           (t >= 1.0 && t < 1.05 ? 0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * (t - 1.0)) : 0.0);
  });
  runFrames(api, std::chrono::milliseconds(100));  // a host's frames go on before it plays
  ASSERT_TRUE(api.setPlaying(page, true).hasValue());
  // Capture frame k is heard k / 48000 s after the device's first frame, so
  // the page's time of each frame is the time since then (the clock's
  // reading of the frame lies between the two readings around it).
  using Clock = std::chrono::steady_clock;
  int checked = 0;
  for (const auto start = Clock::now();
       api.getPlaybackTime(page).value() < 1.2 && Clock::now() - start < std::chrono::seconds(10);) {
    const auto before = Clock::now();
    api.update();
    const auto after = Clock::now();
    const double time = api.getPlaybackTime(page).value();
    const auto first = context->outputDeviceFirstFrameTime();
    if (first && *first < before) {
      const double early = std::chrono::duration<double>(before - *first).count();
      const double late = std::chrono::duration<double>(after - *first).count();
      EXPECT_GE(time, early - 0.002) << "the page's time " << time << " s lags its sound, heard for " << early << " s";
      EXPECT_LE(time, late + 0.002) << "the page's time " << time << " s leads its sound, heard for " << late << " s";
      ++checked;
    } else {
      EXPECT_EQ(time, 0.0) << "the page waits for its sound to be heard";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(checked, 50);
  api.setAppIsPaused(true);
  const auto played = AlsaTestConfig::captured(file);
  ASSERT_GT(played.size(), std::size_t(2 * 48000));
  for (std::size_t i = 0; i < 480; i += 47) {
    EXPECT_NEAR(played[2 * i], 0.2 + 40.0 * double(i) / 48000.0, 1e-4) << "frame " << i;
  }
  std::size_t beep = 480;
  while (beep < played.size() / 2 && std::abs(played[2 * beep]) < 0.05f) ++beep;
  EXPECT_NEAR(double(beep), 48000.0, 96.0) << "the beep comes " << double(beep) / 48.0 << " ms into the capture";
}

}  // namespace
}  // namespace qor::testing
