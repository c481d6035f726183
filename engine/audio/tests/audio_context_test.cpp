// The audio context's sounds: creation from WAV bytes and buffers, the
// offline mix at 48000 Hz stereo and the controls (the output device:
// audio_device_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "engine/audio/audio_context.h"
#include "engine/resources/buffer_registry.h"

namespace qor::audio {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(std::uint8_t(v >> s));
}

// A 16-bit mono WAV at `rate` of the frames `sample(f)` gives.
template <typename Sample>
types::Data monoWav(std::uint32_t frames, std::uint32_t rate, Sample sample) {
  std::vector<std::uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(b, 36 + frames * 2);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);
  put16(b, 1);
  put32(b, rate);
  put32(b, rate * 2);
  put16(b, 2);
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, frames * 2);
  for (std::uint32_t i = 0; i < frames; ++i) put16(b, std::uint16_t(sample(i)));
  auto bytes = std::make_unique<std::byte[]>(b.size());
  std::memcpy(bytes.get(), b.data(), b.size());
  return types::Data(std::move(bytes), std::uint32_t(b.size()));
}

// A 16-bit mono WAV of a sine.
types::Data toneWav(double hz, double seconds, std::uint32_t rate) {
  return monoWav(std::uint32_t(seconds * rate), rate, [&](std::uint32_t i) {
    return std::int16_t(16000.0 * std::sin(2.0 * std::numbers::pi * hz * i / rate));
  });
}

std::vector<float> readMix(AudioContext& context, std::uint32_t frames) {
  std::vector<float> out(std::size_t(frames) * 2, 7.0f);
  auto read = context.readPCMFrames(out.data(), frames);
  EXPECT_TRUE(read.hasValue());
  return out;
}

float peak(const std::vector<float>& frames) {
  float p = 0.0f;
  for (float v : frames) p = std::max(p, std::abs(v));
  return p;
}

double crossingsPerSecond(const std::vector<float>& frames) {
  int crossings = 0;
  for (std::size_t f = 1; f < frames.size() / 2; ++f) crossings += frames[2 * (f - 1)] < 0 && frames[2 * f] >= 0;
  return double(crossings) * 48000.0 / double(frames.size() / 2);
}

TEST(AudioContext, WavSoundMixesAtTheContextRateOnlyWhilePlaying) {
  AudioContext context;
  auto sound = context.createSoundFromData(toneWav(440.0, 1.0, 44100), "wav");
  ASSERT_TRUE(sound.hasValue());
  EXPECT_NEAR(context.getSoundDuration(sound.value()).value(), 1.0f, 1e-3f);
  EXPECT_EQ(peak(readMix(context, 4800)), 0.0f);  // created stopped
  ASSERT_TRUE(context.setSoundPlaying(sound.value(), true).hasValue());
  const auto playing = readMix(context, 24000);
  EXPECT_NEAR(crossingsPerSecond(playing), 440.0, 8.0);
  EXPECT_NEAR(peak(playing), 16000.0f / 32768.0f, 0.02f);
  for (std::size_t f = 0; f < playing.size() / 2; ++f) ASSERT_EQ(playing[2 * f], playing[2 * f + 1]);
  ASSERT_TRUE(context.setSoundVolume(sound.value(), -0.5f).hasValue());
  EXPECT_EQ(context.getSoundVolume(sound.value()).value(), 0.0f);
  EXPECT_EQ(peak(readMix(context, 4800)), 0.0f);
  ASSERT_TRUE(context.setSoundVolume(sound.value(), 1.0f).hasValue());
  // Past the end of the file the sound is silent.
  readMix(context, 48000);
  EXPECT_EQ(peak(readMix(context, 4800)), 0.0f);
}

TEST(AudioContext, CreationErrorsTakeNoHandle) {
  AudioContext first, second;
  const auto a = first.createSoundFromData(toneWav(440.0, 0.1, 48000), "wav");
  ASSERT_TRUE(a.hasValue());
  for (const char* codec : {"MP3", "flac", ""}) {
    auto failed = first.createSoundFromData(toneWav(440.0, 0.1, 48000), codec);
    ASSERT_FALSE(failed.hasValue());
    EXPECT_EQ(failed.error().id(), "AUDIO.UNSUPPORTED_CODEC");
  }
  std::vector<std::byte> junk(64, std::byte{0x55});
  auto copy = std::make_unique<std::byte[]>(junk.size());
  auto notMp3 = first.createSoundFromData(types::Data(std::move(copy), 64), "mp3");
  ASSERT_FALSE(notMp3.hasValue());
  EXPECT_EQ(notMp3.error().id(), "AUDIO.DECODER_INIT_FAILED");
  const auto b = second.createSoundFromData(toneWav(440.0, 0.1, 48000), "wav");
  ASSERT_TRUE(b.hasValue());
  EXPECT_EQ(b.value(), a.value() + 1);
}

TEST(AudioContext, UnknownAndRemovedHandlesAreRefused) {
  AudioContext context;
  const auto sound = context.createSoundFromData(toneWav(440.0, 0.1, 48000), "wav").value();
  ASSERT_TRUE(context.destroySound(sound).hasValue());
  EXPECT_EQ(context.destroySound(sound).error().id(), "AUDIO.INVALID_SOUND_HANDLE");
  EXPECT_EQ(context.setSoundPlaying(sound, true).error().id(), "AUDIO.INVALID_SOUND_HANDLE");
  EXPECT_EQ(context.getSoundProgress(999999).error().id(), "AUDIO.INVALID_SOUND_HANDLE");
}

TEST(AudioContext, BufferSoundWaitsForItsBufferAndTakesSpeedFramesPerFrame) {
  resource::BufferRegistry registry;
  AudioContext context;
  const std::uint32_t id = registry.createBuffer();
  const auto sound = context.createSoundFromBuffer(registry, id + 1000).value();
  ASSERT_TRUE(context.setSoundPlaying(sound, true).hasValue());
  EXPECT_EQ(peak(readMix(context, 480)), 0.0f);
  ASSERT_TRUE(context.destroySound(sound).hasValue());

  registry.writeBuffer(id, [](resource::BufferBytes& bytes) {
    std::vector<float> samples(48000 * 2, 0.25f);
    bytes.resize(samples.size() * 4);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
  });
  const auto buffered = context.createSoundFromBuffer(registry, id).value();
  ASSERT_TRUE(context.setSoundPlaying(buffered, true).hasValue());
  EXPECT_EQ(readMix(context, 480)[0], 0.25f);
  EXPECT_NEAR(context.getSoundProgress(buffered).value(), 0.01f, 1e-6f);
  ASSERT_TRUE(context.setSoundSpeed(buffered, 2.0f).hasValue());
  readMix(context, 480);
  EXPECT_NEAR(context.getSoundProgress(buffered).value(), 0.03f, 1e-6f);
  ASSERT_TRUE(context.setSoundProgress(buffered, -3.0f).hasValue());
  EXPECT_EQ(context.getSoundProgress(buffered).value(), 0.0f);
  ASSERT_TRUE(context.setSoundProgress(buffered, 30.0f).hasValue());
  EXPECT_NEAR(context.getSoundProgress(buffered).value(), 1.0f, 1e-6f);
}

// The sounds of a period are read on two threads; the mix must still be
// the sum, in the table's order, of what each sound gives alone.
TEST(AudioContext, SoundsReadTogetherMixToTheSumOfEachAlone) {
  struct Tone {
    double hz;
    float gain, speed;
  };
  const Tone tones[] = {{440, 0.5f, 1.0f}, {660, 0.25f, 1.5f}, {880, 0.75f, 1.0f}, {550, 1.0f, 0.75f}};
  auto play = [](AudioContext& context, const Tone& tone) {
    const auto sound = context.createSoundFromData(toneWav(tone.hz, 2.0, 44100), "wav", 7).value();
    ASSERT_TRUE(context.setSoundVolume(sound, tone.gain).hasValue());
    ASSERT_TRUE(context.setSoundSpeed(sound, tone.speed).hasValue());
    ASSERT_TRUE(context.setSoundPlaying(sound, true).hasValue());
  };
  AudioContext together;
  for (const Tone& tone : tones) play(together, tone);
  std::vector<std::vector<float>> alone;
  for (const Tone& tone : tones) {
    AudioContext single;
    play(single, tone);
    std::vector<float> frames;
    for (int period = 0; period < 20; ++period) {
      const auto read = readMix(single, 480);
      frames.insert(frames.end(), read.begin(), read.end());
    }
    alone.push_back(std::move(frames));
  }
  std::vector<float> mixed;
  for (int period = 0; period < 20; ++period) {
    const auto read = readMix(together, 480);
    mixed.insert(mixed.end(), read.begin(), read.end());
  }
  ASSERT_GT(peak(mixed), 0.1f);
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    float sum = 0.0f;
    for (const auto& frames : alone) sum += frames[i];
    ASSERT_EQ(mixed[i], sum) << "sample " << i;
  }
}

// Where a tone burst lands in the mix: the first output frame whose
// 1-ms level reaches half the burst's steady level.
double burstOnset(const std::vector<float>& frames, float level) {
  for (std::size_t f = 48; f < frames.size() / 2; f += 4) {
    double sum = 0.0;
    for (std::size_t k = f - 48; k < f; ++k) sum += double(frames[2 * k]) * frames[2 * k];
    if (std::sqrt(sum / 48.0) >= level * std::numbers::sqrt2 / 4.0) return double(f - 24) / 48000.0;
  }
  return -1.0;
}

// A stretched sound delays its input by the stretcher's analysis and
// synthesis windows; the source reads that much ahead after a seek, so a
// burst at 1 s of the medium sounds at 1 s / speed, within one AAC packet
// (1024 frames) of where a video at the same speed shows it.
// 3 s of silence with a 0.3-s 1-kHz burst at 1 s, as raw frames.
std::uint32_t burstBuffer(resource::BufferRegistry& registry) {
  const std::uint32_t id = registry.createBuffer();
  registry.writeBuffer(id, [](resource::BufferBytes& bytes) {
    std::vector<float> samples(3 * 48000 * 2, 0.0f);
    for (std::size_t f = 48000; f < 48000 + 14400; ++f) {
      samples[2 * f] = samples[2 * f + 1] = 0.5f * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(f) / 48000.0));
    }
    bytes.resize(samples.size() * 4);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
  });
  return id;
}

TEST(AudioContext, StretchedSoundKeepsItsTimingAfterASeek) {
  resource::BufferRegistry registry;
  const std::uint32_t id = burstBuffer(registry);
  for (const float speed : {2.0f, 0.5f, 1.5f, 1.0f}) {
    for (const float from : {0.0f, 0.4f}) {
      AudioContext context;
      const auto sound = context.createSoundFromBuffer(registry, id, 3).value();
      ASSERT_TRUE(context.setSoundProgress(sound, from).hasValue());
      ASSERT_TRUE(context.setSoundSpeed(sound, speed).hasValue());
      ASSERT_TRUE(context.setSoundPlaying(sound, true).hasValue());
      std::vector<float> mixed;
      for (int period = 0; period < int(2.2 / speed * 100.0); ++period) {
        const auto read = readMix(context, 480);
        mixed.insert(mixed.end(), read.begin(), read.end());
      }
      const double expected = (1.0 - double(from)) / double(speed);
      EXPECT_NEAR(burstOnset(mixed, 0.5f), expected, 1024.0 / 48000.0) << "speed " << speed << " from " << from;
    }
  }
}

// The last output frame whose 1-ms level is still half the tone's.
double toneEnd(const std::vector<float>& frames, float level) {
  double end = -1.0;
  for (std::size_t f = 48; f < frames.size() / 2; f += 4) {
    double sum = 0.0;
    for (std::size_t k = f - 48; k < f; ++k) sum += double(frames[2 * k]) * frames[2 * k];
    if (std::sqrt(sum / 48.0) >= level * std::numbers::sqrt2 / 4.0) end = double(f - 24) / 48000.0;
  }
  return end;
}

// A buffer of a second of stereo float samples at 48 kHz: a 1-kHz tone at
// level 0.5.
std::uint32_t secondOfTone(resource::BufferRegistry& registry) {
  const std::uint32_t id = registry.createBuffer();
  registry.writeBuffer(id, [](resource::BufferBytes& bytes) {
    std::vector<float> samples(48000 * 2);
    for (std::size_t f = 0; f < 48000; ++f) {
      samples[2 * f] = samples[2 * f + 1] = 0.5f * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(f) / 48000.0));
    }
    bytes.resize(samples.size() * 4);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
  });
  return id;
}

// The silence after the input's end carries out what the stretcher holds
// back: a sound that is a tone to its last frame sounds to its end.
TEST(AudioContext, StretchedSoundSoundsToTheEndOfItsInput) {
  resource::BufferRegistry registry;
  const std::uint32_t id = secondOfTone(registry);
  for (const float speed : {2.0f, 0.5f}) {
    AudioContext context;
    const auto sound = context.createSoundFromBuffer(registry, id, 3).value();
    ASSERT_TRUE(context.setSoundSpeed(sound, speed).hasValue());
    ASSERT_TRUE(context.setSoundPlaying(sound, true).hasValue());
    std::vector<float> mixed;
    for (int period = 0; period < int(1.5 / speed * 100.0); ++period) {
      const auto read = readMix(context, 480);
      mixed.insert(mixed.end(), read.begin(), read.end());
    }
    EXPECT_NEAR(toneEnd(mixed, 0.5f), 1.0 / double(speed), 1024.0 / 48000.0) << "speed " << speed;
  }
}

// A speed change goes on from the frame heard last; the progress is that
// frame, not the input read ahead for the stretcher.
TEST(AudioContext, SpeedChangeKeepsTheTimingAndTheProgressIsTheFrameHeard) {
  resource::BufferRegistry registry;
  const std::uint32_t id = burstBuffer(registry);
  AudioContext context;
  const auto sound = context.createSoundFromBuffer(registry, id, 3).value();
  ASSERT_TRUE(context.setSoundPlaying(sound, true).hasValue());
  std::vector<float> mixed;
  for (int period = 0; period < 100; ++period) {
    if (period == 30) {
      ASSERT_TRUE(context.setSoundSpeed(sound, 2.0f).hasValue());
    }
    if (period == 40) {
      EXPECT_NEAR(context.getSoundProgress(sound).value(), 0.3f + 0.1f * 2.0f, 0.011f);
    }
    const auto read = readMix(context, 480);
    mixed.insert(mixed.end(), read.begin(), read.end());
  }
  EXPECT_NEAR(burstOnset(mixed, 0.5f), 0.3 + 0.7 / 2.0, 1024.0 / 48000.0);
}

// A 16-bit mono WAV at 48000 Hz whose frame f holds the sample f, so that
// every frame of the mix names the frame of the file it came from.
types::Data rampWav(std::uint32_t frames) {
  return monoWav(frames, 48000, [](std::uint32_t i) { return i; });
}

// The same frames as raw floats of a buffer.
std::uint32_t rampBuffer(resource::BufferRegistry& registry, std::uint32_t frames) {
  const std::uint32_t id = registry.createBuffer();
  registry.writeBuffer(id, [frames](resource::BufferBytes& bytes) {
    std::vector<float> samples(std::size_t(frames) * 2);
    for (std::uint32_t f = 0; f < frames; ++f) samples[2 * f] = samples[2 * f + 1] = float(f) / 32768.0f;
    bytes.resize(samples.size() * 4);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
  });
  return id;
}

// Rows: the loop's seconds, the progress it starts from, the frames of a
// period, and whether the sound is a WAV file or a buffer. A loop that
// ended before the end of its sound played on until the next pass sought
// it back, up to a period past its end.
TEST(AudioContext, LoopingSoundTurnsAtTheEndOfItsRangeToTheFrame) {
  struct Row {
    double from, until, progress;
    std::uint32_t period;
    bool wav;
  };
  const Row rows[] = {{0.1, 0.15, 0.1, 480, true},   {0.1, 0.15, 0.12, 137, false}, {0.0, 0.01, 0.0, 480, false},
                      {0.2, 0.6, 0.55, 1000, true},  {0.25, 0.3001, 0.3, 480, true}, {0.05, 0.2, 0.0, 4800, false},
                      {0.3, 0.2, 0.4, 480, true}};
  constexpr std::uint32_t kFrames = 28800;  // 0.6 s
  resource::BufferRegistry registry;
  const std::uint32_t buffer = rampBuffer(registry, kFrames);
  for (const Row& row : rows) {
    AudioContext context;
    const auto sound = row.wav ? context.createSoundFromData(rampWav(kFrames), "wav").value()
                               : context.createSoundFromBuffer(registry, buffer).value();
    ASSERT_TRUE(context.setSoundProgress(sound, float(row.progress)).hasValue());
    ASSERT_TRUE(context.setSoundLooping(sound, true, row.from, row.until).hasValue());
    ASSERT_TRUE(context.setSoundPlaying(sound, true).hasValue());
    const auto start = std::uint32_t(std::llround(row.from * 48000.0));
    // A range that ends before it starts runs to the sound's end.
    const std::uint32_t end = row.until > row.from ? std::uint32_t(std::llround(row.until * 48000.0)) : kFrames;
    auto expected = std::uint32_t(std::llround(double(context.getSoundProgress(sound).value()) * 48000.0));
    ASSERT_NEAR(double(expected), row.progress * 48000.0, 1.5);
    int wraps = 0;
    for (std::uint32_t done = 0; done < 3 * 48000; done += row.period) {
      const auto mixed = readMix(context, row.period);
      for (std::uint32_t f = 0; f < row.period; ++f) {
        ASSERT_EQ(std::lround(mixed[2 * f] * 32768.0f), expected)
            << "loop " << row.from << " to " << row.until << " s, output frame " << done + f;
        if (++expected == end) {
          expected = start;
          ++wraps;
        }
      }
    }
    EXPECT_GT(wraps, 3);
  }
}

// A stretched sound takes its passes through the loop as one input: a
// tone whose loop holds whole periods of it sounds without a gap, and the
// progress stays within the loop. At a speed other than 1 the sound gave
// out its stretcher's delay at each end and was sought back after it.
TEST(AudioContext, StretchedLoopingSoundPlaysItsPassesWithoutAGap) {
  resource::BufferRegistry registry;
  const std::uint32_t id = secondOfTone(registry);
  for (const float speed : {0.5f, 1.5f, 3.0f}) {
    for (const auto& [from, until] : {std::pair{0.1, 0.25}, std::pair{0.5, 1.0}, std::pair{0.0, 0.05}}) {
      AudioContext context;
      const auto sound = context.createSoundFromBuffer(registry, id, 3).value();
      ASSERT_TRUE(context.setSoundProgress(sound, float(from)).hasValue());
      ASSERT_TRUE(context.setSoundLooping(sound, true, from, until).hasValue());
      ASSERT_TRUE(context.setSoundSpeed(sound, speed).hasValue());
      ASSERT_TRUE(context.setSoundPlaying(sound, true).hasValue());
      std::vector<float> mixed;
      for (int period = 0; period < 200; ++period) {
        const auto read = readMix(context, 480);
        mixed.insert(mixed.end(), read.begin(), read.end());
        const float at = context.getSoundProgress(sound).value();
        ASSERT_TRUE(at >= float(from) - 1e-4f && at < float(until) + 1e-4f) << "speed " << speed << ": at " << at;
      }
      // Every millisecond after the first tenth of a second carries the tone.
      for (std::size_t f = 4800; f + 48 <= mixed.size() / 2; f += 48) {
        double sum = 0.0;
        for (std::size_t k = f; k < f + 48; ++k) sum += double(mixed[2 * k]) * mixed[2 * k];
        ASSERT_GT(std::sqrt(sum / 48.0), 0.25) << "speed " << speed << ", loop " << from << " to " << until
                                               << " s: quiet at " << double(f) / 48000.0 << " s";
      }
    }
  }
}

}  // namespace
}  // namespace qor::audio
