/*
 * Exercises the logger through two implementations of write: RecordingLogger keeps the lines for
 * inspection, and ConsoleLoggerService is checked by capturing both standard streams. Each test or
 * table row builds a fresh logger, because the threshold and the remembered deprecations live in
 * the object. The counter behind Counted is shared by the process, so the test that reads it sets
 * it to zero first.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/logger/logger_service.h"

namespace {
int formatCount = 0;
struct Counted {};
}  // namespace

// Has to be declared before the first format call that uses Counted. The string_view base supplies
// parse, so only format is written here; being const, it counts its calls outside the object.
template <>
struct fmt::formatter<Counted> : fmt::formatter<std::string_view> {
  auto format(const Counted&, format_context& context) const {
    ++formatCount;
    return fmt::formatter<std::string_view>::format("counted", context);
  }
};

namespace qor::logger {
namespace {

class RecordingLogger : public ILoggerService {
 public:
  void write(LogLevel level, const std::string& line) override { lines.emplace_back(level, line); }
  std::vector<std::pair<LogLevel, std::string>> lines;
};

TEST(LoggerService, FiltersByThresholdAndTagsEachLevel) {
  struct Case {
    std::uint32_t threshold;
    std::uint32_t level;
    const char* expected;  // null when dropped
  };
  // Threshold 4 drops level 7 because 7 > 4; threshold 9 lets 7 through, which no case of levelTag
  // matches, and drops 10.
  const Case cases[] = {
      {0, 0, "[ERROR] x\n"},    {0, 1, nullptr},         {0, 2, nullptr},        {0, 3, nullptr},
      {4, 1, "[WARNING] x\n"},  {4, 2, "[INFO] x\n"},    {4, 3, "[DEBUG] x\n"},  {4, 4, "[TRACE] x\n"},
      {4, 7, nullptr},          {9, 7, "[UNKNOWN] x\n"}, {9, 10, nullptr},
  };
  for (const auto& c : cases) {
    RecordingLogger logger;
    logger.threshold = LogLevel{c.threshold};
    logger.log(LogLevel{c.level}, "x");
    if (c.expected == nullptr) {
      EXPECT_TRUE(logger.lines.empty()) << c.threshold << "/" << c.level;
    } else {
      ASSERT_EQ(logger.lines.size(), 1u) << c.threshold << "/" << c.level;
      EXPECT_EQ(logger.lines[0].first, LogLevel{c.level});
      EXPECT_EQ(logger.lines[0].second, c.expected);
    }
    // Holds for the warning row too, as "x" is shorter than ten bytes.
    EXPECT_TRUE(logger.printedDeprecations.empty());
  }
}

TEST(LoggerService, EmptyMessageKeepsTagSpaceAndLineBreak) {
  RecordingLogger logger;
  logger.log(LogLevel::Error, "");
  ASSERT_EQ(logger.lines.size(), 1u);
  EXPECT_EQ(logger.lines[0].second, "[ERROR] \n");
}

TEST(LoggerService, PrintsEachDeprecationWarningOnce) {
  struct Case {
    const char* message;
    int expectedPrints;  // out of three logs
  };
  const Case cases[] = {
      {"The setting checkScopesInAPIs is deprecated", 1},
      {"deprecated", 1},                    // exactly 10 bytes
      {"Xdeprecated", 1},
      {"The setting is Deprecated", 3},     // capital letter: not recognised
      {"The setting will go away", 3},
      {"deprecate", 3},                     // too short
  };
  for (const auto& c : cases) {
    RecordingLogger logger;
    // The default threshold, Error, would drop these warnings before they reached the deprecation
    // check.
    logger.threshold = LogLevel::Warning;
    for (int i = 0; i < 3; ++i) logger.log(LogLevel::Warning, c.message);
    EXPECT_EQ(static_cast<int>(logger.lines.size()), c.expectedPrints) << c.message;
    // The set is searched by the full text, so an entry is expected just for the messages printed
    // once.
    EXPECT_EQ(logger.printedDeprecations.count(c.message), c.expectedPrints == 1 ? 1u : 0u) << c.message;
  }
}

TEST(LoggerService, OnlyWarningsAreRemembered) {
  RecordingLogger logger;
  logger.threshold = LogLevel::Trace;
  for (auto level : {LogLevel::Error, LogLevel::Info, LogLevel::Debug}) {
    logger.log(level, "this is deprecated");
    logger.log(level, "this is deprecated");
  }
  // Three levels logged twice each give six lines, so no repeat was suppressed.
  EXPECT_EQ(logger.lines.size(), 6u);
  EXPECT_TRUE(logger.printedDeprecations.empty());
}

TEST(LoggerService, FormattingLogFormatsOnlyWhatIsPrinted) {
  RecordingLogger logger;
  formatCount = 0;
  // Info is 2 and the default threshold is 0, so the template overload returns before fmt::format
  // runs.
  logger.log(LogLevel::Info, "{} and {}", Counted{}, 5);
  EXPECT_EQ(formatCount, 0);
  EXPECT_TRUE(logger.lines.empty());

  logger.log(LogLevel::Error, "{} and {}", Counted{}, 5);
  EXPECT_EQ(formatCount, 1);
  ASSERT_EQ(logger.lines.size(), 1u);
  EXPECT_EQ(logger.lines[0].second, "[ERROR] counted and 5\n");
}

TEST(ConsoleLoggerService, ErrorsGoToStandardErrorOthersToStandardOutput) {
  ConsoleLoggerService logger;
  logger.threshold = LogLevel::Trace;
  EXPECT_EQ(logger.getType(), typeid(ILoggerService));

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  logger.log(LogLevel::Error, "broken");
  logger.log(LogLevel::Info, "fine");
  // Level 7 lies above Trace, which is 4, so this line is dropped and must not appear in out.
  logger.log(LogLevel{7}, "odd");
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, "[ERROR] broken\n");
  EXPECT_EQ(out, "[INFO] fine\n");
}

}  // namespace
}  // namespace qor::logger
