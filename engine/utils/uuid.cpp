#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <thread>

#include "engine/utils/string_utils.h"

namespace qor::utils {
namespace {

// Fills `words` from the system's random device. Returns false when no
// device can be opened.
bool readRandomDevice(std::span<std::uint32_t> words) {
  for (const char* token : {"/dev/urandom", "default"}) {
    try {
      std::random_device device(token);
      for (auto& word : words) word = device();
      return true;
    } catch (const std::exception&) {
      // try the next source
    }
  }
  return false;
}

std::mt19937 makeSeededGenerator() {
  // Seed the whole state, not a single 32-bit word, so that threads and
  // processes do not share generator streams.
  std::array<std::uint32_t, std::mt19937::state_size> words{};
  if (!readRandomDevice(words)) {
    // Last resort without an entropy device: time, thread and address.
    const auto now = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    const auto thread = static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    const auto address = reinterpret_cast<std::uintptr_t>(&words);
    words[0] = static_cast<std::uint32_t>(now);
    words[1] = static_cast<std::uint32_t>(now >> 32);
    words[2] = static_cast<std::uint32_t>(thread);
    words[3] = static_cast<std::uint32_t>(thread >> 32);
    words[4] = static_cast<std::uint32_t>(address);
    words[5] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(address) >> 32);
  }
  std::seed_seq sequence(words.begin(), words.end());
  return std::mt19937(sequence);
}

}  // namespace

std::string generateUUID() {
  thread_local std::mt19937 generator = makeSeededGenerator();
  std::uniform_int_distribution<int> anyDigit(0, 15);
  std::uniform_int_distribution<int> variantDigit(8, 11);
  constexpr char kDigits[] = "0123456789abcdef";

  std::array<char, 36> text{};
  text[8] = text[13] = text[18] = text[23] = '-';
  text[14] = '4';
  text[19] = kDigits[variantDigit(generator)];
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 14 || i == 18 || i == 19 || i == 23) continue;
    text[i] = kDigits[anyDigit(generator)];
  }
  return std::string(text.data(), text.size());
}

}  // namespace qor::utils
