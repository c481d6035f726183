#include "engine/resources/timeout_words.h"

#include <fmt/format.h>

#include <cstdint>

namespace qor::fetch {

namespace {

// A duration of the limits in seconds ("15 s", "0.5 s").
std::string seconds(std::int64_t milliseconds) { return fmt::format("{:g} s", double(milliseconds) / 1000.0); }

}  // namespace

std::string timeoutFailure(std::string_view curlWords, bool connected, const FetchLimits& limits) {
  if (!connected) return fmt::format("timed out: no connection within {}", seconds(limits.connectTimeoutMs));
  // The low-speed limit ends a transfer only where both of its values are
  // set, and curl says so in words of their own. The elapsed time curl
  // reports is that of its last progress update, which can fall short of
  // the whole time-out that ended the transfer: it cannot tell them apart.
  const bool lowSpeedChecked = limits.lowSpeedBytesPerSecond > 0 && limits.lowSpeedSeconds > 0;
  if (lowSpeedChecked && (limits.timeoutMs <= 0 || curlWords.starts_with("Operation too slow"))) {
    return fmt::format("timed out: under {} bytes a second for {}", limits.lowSpeedBytesPerSecond,
                       seconds(limits.lowSpeedSeconds * 1000));
  }
  return fmt::format("timed out: no complete answer within {}", seconds(limits.timeoutMs));
}

}  // namespace qor::fetch
