/*
 * Filters and tags log messages. A message that passes becomes one finished line for the virtual
 * write, so a subclass decides only where the line goes.
 */
#include "engine/logger/logger_service.h"

#include <cstdio>

namespace qor::logger {
namespace {

std::string_view levelTag(LogLevel level) {
  switch (level) {
    case LogLevel::Error:
      return "[ERROR]";
    case LogLevel::Warning:
      return "[WARNING]";
    case LogLevel::Info:
      return "[INFO]";
    case LogLevel::Debug:
      return "[DEBUG]";
    case LogLevel::Trace:
      return "[TRACE]";
  }
  return "[UNKNOWN]";
}

}  // namespace

void ILoggerService::log(LogLevel level, std::string_view message) {
  if (static_cast<std::uint32_t>(level) > static_cast<std::uint32_t>(threshold)) return;
  std::string_view tag = levelTag(level);
  if (level == LogLevel::Warning) {
    // The lookup comes before the insertion, so the first warning is remembered and still written;
    // an exact repeat returns here.
    if (printedDeprecations.find(message) != printedDeprecations.end()) return;
    // The size check skips the search for texts shorter than the ten letters of "deprecated".
    if (message.size() >= 10 && message.find("deprecated") != std::string_view::npos) {
      printedDeprecations.emplace(message);
    }
  }
  write(level, fmt::format("{} {}\n", tag, message));
}

void ConsoleLoggerService::write(LogLevel level, const std::string& line) {
  fmt::print(level == LogLevel::Error ? stderr : stdout, "{}", line);
}

}  // namespace qor::logger
