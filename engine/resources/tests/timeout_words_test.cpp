#include "engine/resources/timeout_words.h"

#include <gtest/gtest.h>

namespace qor::fetch {
namespace {

// The time-out that ended a transfer is named by curl's words of it, not by
// the elapsed time curl reports (that of its last progress update, which
// falls short of the whole time-out now and then): a trickling answer ended
// by the whole time-out of 0.3 s, with the low-speed limit off, was said now
// and then to be under 0 bytes a second.
TEST(TimeoutWords, NameTheTimeOutThatEndedTheTransfer) {
  FetchLimits both;
  both.connectTimeoutMs = 2500;
  both.timeoutMs = 1500;
  both.lowSpeedBytesPerSecond = 1000;
  both.lowSpeedSeconds = 1;
  FetchLimits noLowSpeed = both;
  noLowSpeed.lowSpeedBytesPerSecond = 0;
  noLowSpeed.timeoutMs = 300;
  FetchLimits noLowSpeedTime = both;
  noLowSpeedTime.lowSpeedSeconds = 0;
  FetchLimits noWholeTimeOut = both;
  noWholeTimeOut.timeoutMs = 0;
  const char* tooSlow = "Operation too slow. Less than 1000 bytes/sec transferred the last 1 seconds";
  const char* timedOut = "Operation timed out after 300 milliseconds with 40 out of 100000 bytes received";
  const struct {
    const char* name;
    const FetchLimits& limits;
    const char* words;
    bool connected;
    const char* why;
  } cases[] = {
      {"no connection", both, "Connection timed out after 2501 milliseconds", false,
       "timed out: no connection within 2.5 s"},
      {"too slow", both, tooSlow, true, "timed out: under 1000 bytes a second for 1 s"},
      {"whole time-out", both, timedOut, true, "timed out: no complete answer within 1.5 s"},
      {"whole time-out, no low-speed bytes", noLowSpeed, timedOut, true, "timed out: no complete answer within 0.3 s"},
      {"whole time-out, no low-speed time", noLowSpeedTime, timedOut, true,
       "timed out: no complete answer within 1.5 s"},
      {"without words", noLowSpeed, "", true, "timed out: no complete answer within 0.3 s"},
      {"too slow, no whole time-out", noWholeTimeOut, "", true, "timed out: under 1000 bytes a second for 1 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(timeoutFailure(c.words, c.connected, c.limits), c.why) << c.name;
}

}  // namespace
}  // namespace qor::fetch
