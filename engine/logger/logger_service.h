// Console logging of conditions that are not failures of the current call.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/service.h"

namespace qor::logger {

// A smaller number is more severe; numbers above Trace print as unknown.
enum class LogLevel : std::uint32_t { Error = 0, Warning = 1, Info = 2, Debug = 3, Trace = 4 };

class ILoggerService : public core::Service<ILoggerService> {
 public:
  // Emits one finished line (tag, message and line break included).
  virtual void write(LogLevel level, const std::string& line) = 0;

  // Drops messages above the threshold, tags the rest and prints each
  // deprecation warning only once.
  void log(LogLevel level, std::string_view message);

  template <typename... Args>
  void log(LogLevel level, fmt::format_string<Args...> format, Args&&... args) {
    if (static_cast<std::uint32_t>(level) > static_cast<std::uint32_t>(threshold)) return;
    log(level, std::string_view(fmt::format(format, std::forward<Args>(args)...)));
  }

  // The least severe level still printed.
  LogLevel threshold = LogLevel::Error;
  // Texts of the deprecation warnings already printed.
  std::set<std::string, std::less<>> printedDeprecations;
};

// Errors go to standard error, every other level to standard output.
class ConsoleLoggerService : public ILoggerService {
 public:
  void write(LogLevel level, const std::string& line) override;
};

}  // namespace qor::logger
