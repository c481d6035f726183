/*
 * Derives the fetch limits from the defaults and an optional divisor in the environment, read anew
 * on each call; size, speed and redirect limits stay as they are.
 */
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "engine/resources/fetch_types.h"

namespace qor::fetch {

FetchLimits engineFetchLimits() {
  FetchLimits limits;
  const char* text = std::getenv("QOR_TEST_FETCH_TIME_DIVISOR");
  if (text == nullptr) return limits;
  std::int64_t divisor = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, divisor);
  // Only a whole number above 1 shortens anything.
  if (error != std::errc{} || stop != end || divisor <= 1) return limits;
  limits.connectTimeoutMs = std::max<std::int64_t>(1, limits.connectTimeoutMs / divisor);
  limits.timeoutMs = std::max<std::int64_t>(1, limits.timeoutMs / divisor);
  // Whole-number division can reach 0: a divisor of 20 makes 15 / 20 = 0, raised to 1.
  limits.lowSpeedSeconds = std::max<std::int64_t>(1, limits.lowSpeedSeconds / divisor);
  return limits;
}

}  // namespace qor::fetch
