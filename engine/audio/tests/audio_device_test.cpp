// The output device of a Device audio context, through ALSA's own PCMs
// (no sound card needed): the null PCM, held to the clock; a file PCM that
// captures what was played, where a beep lands at its time and a pause and
// a resume go on where the sound stopped; teardown while it plays; and a
// machine without a device, which answers with an error and opens the
// device at a later attempt once there is one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

#include "engine/audio/audio_context.h"
#include "engine/audio/tests/alsa_test_config.h"

namespace qor::audio {
namespace device_test {
namespace {

using Clock = std::chrono::steady_clock;
using testing::AlsaTestConfig;

constexpr std::uint32_t kRate = 48000;

// A mono 32-bit float WAV of `seconds` of `signal`.
types::Data floatWav(double seconds, const std::function<double(double)>& signal) {
  const std::uint32_t frames = std::uint32_t(seconds * kRate);
  std::vector<std::uint8_t> b;
  const auto text = [&](const char* s) { b.insert(b.end(), s, s + 4); };
  const auto u32 = [&](std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(std::uint8_t(v >> s));
  };
  const auto u16 = [&](std::uint16_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
  text("RIFF"), u32(36 + frames * 4), text("WAVE"), text("fmt "), u32(16);
  u16(3), u16(1), u32(kRate), u32(kRate * 4), u16(4), u16(32);
  text("data"), u32(frames * 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const float v = float(signal(double(i) / kRate));
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  auto bytes = std::make_unique<std::byte[]>(b.size());
  std::memcpy(bytes.get(), b.data(), b.size());
  return types::Data(std::move(bytes), std::uint32_t(b.size()));
}

double tone(double hz, double t, double start, double length) {
  return t >= start && t < start + length ? 0.5 * std::sin(2.0 * std::numbers::pi * hz * (t - start)) : 0.0;
}

// A click in the first 2 ms, a beep of 1000 Hz at 0.25 s and one of 880 Hz
// at 0.75 s, 50 ms each; 1.2 s long.
types::Data beeps() {
  return floatWav(
      1.2, [](double t) { return (t < 0.002 ? 0.9 : 0.0) + tone(1000, t, 0.25, 0.05) + tone(880, t, 0.75, 0.05); });
}

// Left-channel frames of an interleaved stereo capture.
std::vector<float> left(const std::vector<float>& stereo) {
  std::vector<float> out(stereo.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i];
  return out;
}

// The first frame at or after `from` louder than `level`; -1 when none is.
std::ptrdiff_t onset(const std::vector<float>& frames, float level, std::size_t from = 0) {
  for (std::size_t i = from; i < frames.size(); ++i) {
    if (std::abs(frames[i]) > level) return std::ptrdiff_t(i);
  }
  return -1;
}

struct Tone {
  float peak = 0.0f;
  int crossings = 0;
};

Tone measure(const std::vector<float>& frames, std::size_t from, std::size_t count) {
  Tone t;
  for (std::size_t i = from; i < from + count && i < frames.size(); ++i) {
    t.peak = std::max(t.peak, std::abs(frames[i]));
    if (i > from && (frames[i - 1] < 0.0f) != (frames[i] < 0.0f)) ++t.crossings;
  }
  return t;
}

// Waits until the sound has played past `seconds` (at most 10 s).
void waitForProgress(AudioContext& context, SoundHandle sound, float seconds) {
  for (const auto start = Clock::now(); Clock::now() - start < std::chrono::seconds(10);) {
    if (context.getSoundProgress(sound).value() >= seconds) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ADD_FAILURE() << "the sound did not reach " << seconds << " s";
}

TEST(AudioDevice, TheCapturedDeviceHearsTheBeepAtItsTimeAndGoesOnAfterAPause) {
  AlsaTestConfig alsa;
  const auto file = alsa.path("played.raw");
  alsa.use(AlsaTestConfig::capture(file));
  auto context = std::make_unique<AudioContext>(AudioContextType::Device);
  EXPECT_FALSE(context->isOutputDeviceRunning()) << "no device opens before a sound plays";
  const SoundHandle sound = context->createSoundFromData(beeps(), "wav").value();
  ASSERT_TRUE(context->setSoundVolume(sound, 0.8f).hasValue());
  ASSERT_TRUE(context->setSoundPlaying(sound, true).hasValue());
  EXPECT_TRUE(context->isOutputDeviceRunning());
  waitForProgress(*context, sound, 0.4f);
  context->suspendAudioOutputDevice();
  EXPECT_FALSE(context->isOutputDeviceRunning());
  EXPECT_FALSE(context->isSoundPlaying(sound).value()) << "a released device plays nothing";
  const float pausedAt = context->getSoundProgress(sound).value();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(context->getSoundProgress(sound).value(), pausedAt) << "the sound holds still while paused";

  // The click starts the capture within a short time of the start, and
  // the beep follows it 0.25 s later to the frame, at 1000 Hz and 80 %.
  const auto first = left(AlsaTestConfig::captured(file));
  const std::ptrdiff_t click = onset(first, 0.2f);
  ASSERT_GE(click, 0);
  EXPECT_LT(click, std::ptrdiff_t(kRate / 2));
  const std::ptrdiff_t beep = onset(first, 0.2f, std::size_t(click) + 480);
  ASSERT_GE(beep, 0);
  EXPECT_NEAR(double(beep - click), 0.25 * kRate, 6.0);
  const Tone heard = measure(first, std::size_t(beep), 2300);
  EXPECT_NEAR(heard.peak, 0.4f, 0.01f);
  EXPECT_NEAR(heard.crossings, 96, 3);
  // It ends at the pause (the period mixed as the device stopped may be
  // left out).
  EXPECT_NEAR(double(first.size()) / kRate, pausedAt + click / double(kRate), 0.015);

  // Playing again opens the device again: the capture starts where the
  // sound stopped, and its second beep comes at its time from there.
  ASSERT_TRUE(context->setSoundPlaying(sound, true).hasValue());
  waitForProgress(*context, sound, 0.9f);
  const auto startedAt = Clock::now();
  context.reset();  // torn down while it plays
  EXPECT_LT(Clock::now() - startedAt, std::chrono::milliseconds(500));
  const auto second = left(AlsaTestConfig::captured(file));
  const std::ptrdiff_t later = onset(second, 0.2f);
  ASSERT_GE(later, 0);
  EXPECT_NEAR(double(later), (0.75 - double(pausedAt)) * kRate + 5.0, 8.0);
  EXPECT_NEAR(measure(second, std::size_t(later), 2300).crossings, 2 * 880 * 0.048, 3);
}

TEST(AudioDevice, TheCaptureBeginsWithTheSoundsFirstFrameAndHearsABeepAtItsSecond) {
  AlsaTestConfig alsa;
  const auto file = alsa.path("from-the-start.raw");
  alsa.use(AlsaTestConfig::capture(file));
  // A ramp over the first 10 ms, which names each frame by its value, and
  // a beep of 1000 Hz at 1.000 s.
  const types::Data wav = floatWav(1.2, [](double t) { return (t < 0.01 ? 0.2 + 40.0 * t : 0.0) + tone(1000, t, 1.0, 0.05); });
  // Three times: a device whose thread mixed its first period before the
  // sound was started would begin the capture with silence now and then.
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    AudioContext context(AudioContextType::Device);
    const SoundHandle sound = context.createSoundFromData(wav, "wav").value();
    ASSERT_TRUE(context.setSoundPlaying(sound, true).hasValue());
    waitForProgress(context, sound, 1.1f);
    context.suspendAudioOutputDevice();
    const auto heard = left(AlsaTestConfig::captured(file));
    ASSERT_GT(heard.size(), std::size_t(kRate));
    for (std::size_t i = 0; i < 480; i += 47) EXPECT_NEAR(heard[i], 0.2 + 40.0 * double(i) / kRate, 1e-4) << "frame " << i;
    const std::ptrdiff_t beep = onset(heard, 0.05f, std::size_t(kRate / 100));
    EXPECT_NEAR(double(beep), double(kRate), 0.002 * kRate);
  }
}

TEST(AudioDevice, ADeviceThatTakesFramesAtOnceIsHeldToTheClock) {
  AlsaTestConfig alsa;
  alsa.use(AlsaTestConfig::nullDevice());
  AudioContext context(AudioContextType::Device);
  const SoundHandle sound =
      context.createSoundFromData(floatWav(3.0, [](double t) { return tone(440, t, 0, 3); }), "wav").value();
  const auto start = Clock::now();
  ASSERT_TRUE(context.setSoundPlaying(sound, true).hasValue());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const float progress = context.getSoundProgress(sound).value();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GT(progress, 0.0f);
  // At most the device's buffer (30 ms) and a period ahead of the clock.
  EXPECT_LE(progress, elapsed + 0.045);
  context.suspendAudioOutputDevice();
  context.suspendAudioOutputDevice();
  const float held = context.getSoundProgress(sound).value();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(context.getSoundProgress(sound).value(), held);
}

TEST(AudioDevice, WithoutADeviceTheStartFailsAndALaterOneOpensIt) {
  AlsaTestConfig alsa;
  alsa.use(AlsaTestConfig::missingDevice());
  AudioContext offline;
  EXPECT_TRUE(offline.ensureInitialized().hasValue()) << "an offline context opens no device";
  EXPECT_FALSE(offline.outputDeviceFirstFrameTime());

  AudioContext context(AudioContextType::Device);
  const auto started = context.ensureInitialized();
  ASSERT_FALSE(started.hasValue());
  EXPECT_EQ(started.error().id(), "AUDIO.DEVICE_INIT_FAILED");
  // The message names ALSA's reason in front of the catalogue's words.
  const std::string message = started.error().getMessageText();
  const std::string opening = "[ALSA: cannot open the \"default\" PCM: ";
  EXPECT_TRUE(message.starts_with(opening)) << message;
  EXPECT_TRUE(message.ends_with("] Initializing audio device failed.")) << message;
  const std::string reason = message.substr(1, message.find(']') - 1);
  EXPECT_GT(reason.size(), opening.size()) << message;
  const SoundHandle sound = context.createSoundFromData(beeps(), "wav").value();
  const auto played = context.setSoundPlaying(sound, true);
  ASSERT_FALSE(played.hasValue());
  EXPECT_EQ(played.error().id(), "AUDIO.DEVICE_RESUME_FAILED");
  EXPECT_EQ(played.error().getMessageText(), "[" + reason + "] Failed to resume the audio device.");
  EXPECT_TRUE(played.error().contains(ErrorId::AUDIO_DEVICE_INIT_FAILED));
  EXPECT_FALSE(context.isSoundPlaying(sound).value());
  EXPECT_FALSE(context.isOutputDeviceRunning());
  EXPECT_FALSE(context.outputDeviceFirstFrameTime()) << "no device, no first frame to wait for";
  // The graph still mixes offline.
  std::vector<float> frames(2 * 480, 1.0f);
  EXPECT_EQ(context.readPCMFrames(frames.data(), 480).value(), 480u);

  alsa.use(AlsaTestConfig::nullDevice());
  const auto opened = Clock::now();
  ASSERT_TRUE(context.setSoundPlaying(sound, true).hasValue()) << "the next attempt opens the device";
  EXPECT_TRUE(context.isOutputDeviceRunning());
  EXPECT_TRUE(context.isSoundPlaying(sound).value());
  waitForProgress(context, sound, 0.05f);
  // The null device holds nothing: its first frame is heard as its thread
  // starts.
  const auto first = context.outputDeviceFirstFrameTime();
  ASSERT_TRUE(first);
  EXPECT_GE(*first, opened);
  EXPECT_LE(*first, Clock::now());
  context.suspendAudioOutputDevice();
  EXPECT_FALSE(context.outputDeviceFirstFrameTime());
}

}  // namespace
}  // namespace device_test
}  // namespace qor::audio
