// ALSA configurations for the tests of the output device, which need no
// sound card: a file written to a folder of the test's own names ALSA's
// default PCM, and ALSA_CONFIG_PATH points at it while the object lives.
// Each configuration gets a file name of its own, since ALSA reads a file
// again only when its name or its time changes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qor::testing {

class AlsaTestConfig {
 public:
  // A card that does not exist: no device opens.
  static std::string missingDevice() { return "pcm.!default { type hw card 31 }\n"; }
  // ALSA's null PCM, which takes every frame and keeps none.
  static std::string nullDevice() { return "pcm.!default { type null }\n"; }
  // A file PCM in front of the null one: what the device plays lands in
  // `file` as raw interleaved 32-bit floats, from the start of the file
  // each time the device opens.
  static std::string capture(const std::filesystem::path& file) {
    return "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" + file.string() +
           "\"\n  format \"raw\"\n}\n";
  }

  AlsaTestConfig() : folder_(std::filesystem::temp_directory_path() / ("vantor-alsa-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    if (const char* path = std::getenv("ALSA_CONFIG_PATH")) previous_ = path;
  }
  ~AlsaTestConfig() {
    if (previous_) {
      ::setenv("ALSA_CONFIG_PATH", previous_->c_str(), 1);
    } else {
      ::unsetenv("ALSA_CONFIG_PATH");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  AlsaTestConfig(const AlsaTestConfig&) = delete;
  AlsaTestConfig& operator=(const AlsaTestConfig&) = delete;

  // Makes `text` the configuration that the next device to open reads.
  void use(const std::string& text) {
    static int count = 0;
    const std::filesystem::path file = folder_ / ("asound-" + std::to_string(++count) + ".conf");
    std::ofstream(file) << text;
    ::setenv("ALSA_CONFIG_PATH", file.c_str(), 1);
  }

  std::filesystem::path path(const std::string& name) const { return folder_ / name; }

  // The frames a capture file holds.
  static std::vector<float> captured(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }

 private:
  std::filesystem::path folder_;
  std::optional<std::string> previous_;
};

}  // namespace qor::testing
